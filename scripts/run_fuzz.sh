#!/usr/bin/env bash
# Runs the sample file fuzzer, the MIDI file fuzzer and the saved-state fuzzer side by
# side, each from a fresh seed corpus for SECONDS.
# Usage: scripts/run_fuzz.sh BUILD_DIR SECONDS
# BUILD_DIR is a build configured with clang, -DZELVO_BUILD_FUZZ=ON and sanitizers;
# this script builds nothing. Exits non-zero on any finding (crash, leak, timeout,
# out of memory); the failing input is kept under BUILD_DIR/fuzz-artifacts/.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$1
seconds=$2
fuzzer="$build_dir/fuzz/fuzz_sample_file"
midi_fuzzer="$build_dir/fuzz/fuzz_midi_file"
state_fuzzer="$build_dir/fuzz/fuzz_state"
seed_writer="$build_dir/fuzz/make_fuzz_seeds"
for program in "$fuzzer" "$midi_fuzzer" "$state_fuzzer" "$seed_writer"; do
  if [[ ! -x "$program" ]]; then
    echo "missing $program: configure with -DZELVO_BUILD_FUZZ=ON and build first" >&2
    exit 2
  fi
done

work_dir=$(mktemp -d)
trap 'rm -rf "$work_dir"' EXIT
"$seed_writer" "$work_dir/corpus"

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"

# start_fuzzer PROGRAM CORPUS MAX_LEN TIMEOUT [EXTRA...]: one target for SECONDS in
# the background, beside the others, at most 2 GiB per input, its output kept in a
# log of its own; a finding is kept in $artifacts.
pids=()
logs=()
start_fuzzer() {
  local program=$1 corpus=$2 max_len=$3 timeout=$4
  shift 4
  local log="$work_dir/$(basename "$program").log"
  "$program" \
    -max_total_time="$seconds" \
    -max_len="$max_len" \
    -rss_limit_mb=2048 \
    -timeout="$timeout" \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" \
    "$@" \
    "$corpus" >"$log" 2>&1 &
  pids+=($!)
  logs+=("$log")
}

# Inputs up to 64 KiB; one input may use at most 2 GiB and 30 s (the decoder keeps
# up to 60 s of audio at whatever rate a header declares).
start_fuzzer "$fuzzer" "$work_dir/corpus" 65536 30

# Two tiny MIDI files to start from: format 1 with a tempo track and an unknown
# chunk, and format 0 with SMPTE timing. The note track has running status, pitch
# bend, controllers, sysex and meta events.
midi_notes='MTrk\x00\x00\x00\x33\x00\x90\x3c\x64\x83\x60\x40\x00\x00\xe0\x00\x40\x00\x7f\x7f'\
'\x00\xb0\x01\x40\x00\x07\x03\x00\xc0\x05\x00\xd0\x04\x00\xa0\x01\x02\x00\xf0\x02\x01\xf7'\
'\x00\xf7\x01\x00\x00\xff\x03\x02\x41\x42\x00\xff\x2f\x00'
midi_tempo='MTrk\x00\x00\x00\x13\x00\xff\x51\x03\x07\xa1\x20\x83\x60\xff\x51\x03\x0f\x42\x40'\
'\x00\xff\x2f\x00'
mkdir -p "$work_dir/midi-corpus"
printf "MThd\x00\x00\x00\x06\x00\x01\x00\x02\x00\x60${midi_tempo}XYZW\x00\x00\x00\x02\x01\x02${midi_notes}" \
  >"$work_dir/midi-corpus/format1.mid"
printf "MThd\x00\x00\x00\x06\x00\x00\x00\x01\xe7\x28${midi_notes}" >"$work_dir/midi-corpus/smpte.mid"

# The reader is linear in its input: a few seconds per input already means a hang.
start_fuzzer "$midi_fuzzer" "$work_dir/midi-corpus" 65536 10

# Saved states: a fresh instance's, one with every kind of value and escaped fields,
# a user's preset, and a dictionary of the format's words.
mkdir -p "$work_dir/state-corpus"
printf '%s' '{"version":"1.2.0","params":{"atk":{"f32":0.002},"bits":{"f32":8},"cutoff":{"f32":20000},"dac":{"string":"amiga500"},"dec":{"f32":0.25},"end":{"f32":1},"flt_mode":{"string":"lp"},"glide":{"f32":0},"grain":{"f32":45},"jitter":{"f32":0},"led":{"bool":true},"loop":{"bool":false},"loop_xfade":{"f32":5},"mono":{"bool":false},"out_gain":{"f32":0},"play_mode":{"string":"chromatic"},"rate":{"f32":22050},"rel":{"f32":0.08},"res":{"f32":0.1},"reverse":{"bool":false},"slice_choke":{"bool":true},"speed":{"f32":0.5},"start":{"f32":0},"stretch":{"bool":false},"sus":{"f32":0.85},"tune":{"f32":0},"vel_flt":{"f32":0}},"fields":{"editor-state":"{\"size\":[840,518]}","sample-path":"\"\""}}' \
  >"$work_dir/state-corpus/fresh.json"
printf '%s' '{"version":"9","params":{"dac":{"i32":2},"play_mode":{"string":"slice"},"tune":{"f32":-1.5e1},"loop":{"bool":true},"x":null},"fields":{"editor-state":" {\"size\":[4294967295,1]} ","sample-path":"\"C:\\\\a \\\"b\\\"\\u00fc.wav\"","other":"[]"}}' \
  >"$work_dir/state-corpus/mixed.json"
printf '%s' '{"version":"1.2.0","params":{"tune":{"f32":5}},"fields":{"sample-path":"\"\""},"preset":{"name":"Night Bass","created":"2024-05-01T12:00:00Z","x":[1]}}' \
  >"$work_dir/state-corpus/preset.json"
cat >"$work_dir/state.dict" <<'DICT'
"{"
"}"
"["
"]"
":"
","
"\""
"\\\""
"null"
"true"
"false"
"1e39"
"-0"
"\"version\""
"\"params\""
"\"fields\""
"\"f32\""
"\"i32\""
"\"bool\""
"\"string\""
"\"sample-path\""
"\"sample-path-bytes\""
"\"editor-state\""
"{\\\"size\\\":["
"\"preset\""
"\"name\""
"\"created\""
DICT

# States are small; the reader is linear in its input.
start_fuzzer "$state_fuzzer" "$work_dir/state-corpus" 16384 10 -dict="$work_dir/state.dict"

# Each target's final figures; the whole log of one that found something.
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "$(basename "${logs[$i]}" .log):"
    grep '^stat::' "${logs[$i]}" || true
  else
    echo "$(basename "${logs[$i]}" .log) found a fault:" >&2
    cat "${logs[$i]}" >&2
    failed=1
  fi
done
exit "$failed"
