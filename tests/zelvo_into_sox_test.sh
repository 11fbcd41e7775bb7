#!/usr/bin/env bash
# The tool's WAV read by another program straight from a pipe, as a shell user
# pipes it: sox reads every frame of the streamed file, and the summary line
# stays off the pipe.
#
#   zelvo_into_sox_test.sh ZELVO
set -euo pipefail
zelvo="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 0.3 s at 44100 Hz: 13230 frames, two channels.
"$zelvo" render --note 60:0:0.2 --length 0.3 -o - 2>"$work/summary" |
  sox -t wav - -n stat 2>"$work/stat"
grep -q "^frames 13230 rate 44100 " "$work/summary" || { cat "$work/summary"; exit 1; }
grep -Eq "^Samples read: +26460$" "$work/stat" || { cat "$work/stat"; exit 1; }
# The note is heard, not a file of silence.
grep -Eq "^Maximum amplitude: +0\.[1-9]" "$work/stat" || { cat "$work/stat"; exit 1; }
