#!/usr/bin/env bash
# Builds everything from scratch and runs the whole suite: the format check, the
# optimised build, its Debian package, an ASan+UBSan build, the fuzz target under
# ASan+UBSan, the Windows build with its tests under Wine and its installer, and
# clang-tidy over what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

fuzz_seconds="${ZELVO_FUZZ_SECONDS:-30}"
# clang-tidy checks what the last commit changed: on main, a merge's first parent is
# main before the branch landed. ZELVO_TIDY_BASE names another revision, or "all"
# (a clone without that history checks everything).
tidy_base="${ZELVO_TIDY_BASE:-HEAD^}"
if [ "$tidy_base" != all ] && ! git rev-parse -q --verify "$tidy_base^{commit}" >/dev/null; then
  tidy_base=all
fi
out=build-ci
rm -rf "$out"
mkdir -p "$out"
# Sanitizer builds: -O1 with line tables only, which halves their compile time
# and still names file and line in every report.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# Each stage's start with the minutes and seconds since the run began.
stage() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

stage "Format"
bash scripts/check-format.sh

stage "Release build and tests"
cmake -S . -B "$out/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$out/release"
ctest --test-dir "$out/release" --output-on-failure -j "$(nproc)"

stage "Debian package of the release build"
ZELVO_DEB_BUILD="$out/release" bash scripts/build-deb.sh --test

stage "ASan+UBSan build and tests"
cmake -S . -B "$out/asan" -G Ninja "${sanitizer_flags[@]}" \
  -DZELVO_SANITIZE=address,undefined -DZELVO_BUILD_BENCH=OFF
cmake --build "$out/asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$out/asan" --output-on-failure -j "$(nproc)"

stage "ThreadSanitizer build of the concurrency tests"
cmake -S . -B "$out/tsan" -G Ninja "${sanitizer_flags[@]}" -DZELVO_SANITIZE=thread \
  -DZELVO_BUILD_BENCH=OFF
cmake --build "$out/tsan" --target test_realtime test_sample_model test_loading test_state \
  test_plugins test_unload test_editor test_editor_unload test_presets
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$out/tsan/tests/test_realtime"
"$out/tsan/tests/test_sample_model" --gtest_filter='SampleSlot*'
# The worker; loads, restores, the dialog, the editor side and the audio thread together.
"$out/tsan/tests/test_loading"
"$out/tsan/tests/test_state" --gtest_filter='Restore*'
# The plug-ins' main and audio threads, through the formats' own calls.
"$out/tsan/tests/test_plugins" --gtest_filter='FormatsThreads*:GestureQueue*'
# The editor's frames starting loads and the dialog while the loading thread runs.
"$out/tsan/tests/test_editor"
# Two saves of one preset name at once.
"$out/tsan/tests/test_presets" --gtest_filter='UserPresets.TwoSaves*'
# A host unloading the libraries while the instance's loading thread is stopped and joined.
"$out/tsan/tests/test_unload"
# Two copies of the library with their editors open, unloaded in either order, and a
# host that exits after unloading (what a sanitizer's exit list holds must not reach
# an unloaded library), in an X server of its own.
TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$PWD/tests/tsan_suppressions.txt" \
  tests/window/run_in_xvfb.sh "$out/tsan/tests/test_editor_unload"
unset TSAN_OPTIONS

stage "Fuzzing for ${fuzz_seconds}s under ASan+UBSan"
CC=clang CXX=clang++ cmake -S . -B "$out/fuzz" -G Ninja "${sanitizer_flags[@]}" \
  -DZELVO_BUILD_FUZZ=ON -DZELVO_SANITIZE=address,undefined -DZELVO_BUILD_TESTS=OFF \
  -DZELVO_BUILD_BENCH=OFF
# Only the fuzzers: the rest of the tree is built and tested under ASan above.
cmake --build "$out/fuzz" --target fuzz_sample_file fuzz_midi_file fuzz_state make_fuzz_seeds
bash scripts/run_fuzz.sh "$out/fuzz" "$fuzz_seconds"

stage "Windows build and tests under Wine, the zip and the installer"
# The Linux tool of the release build renders the references for the Windows plug-ins.
ZELVO_WIN64_BUILD="$out/win64" ZELVO_LINUX_ZELVO="$out/release/tools/zelvo/zelvo" \
  bash scripts/build-windows.sh --test --dist

stage "clang-tidy over the sources changed since $tidy_base"
# Each source with the build that compiled it: Linux, the fuzzers, Windows.
bash scripts/check-tidy.sh "$tidy_base" "$out/release" "$out/fuzz" "$out/win64"

printf 'All test stages passed in %d:%02d.\n' $((SECONDS / 60)) $((SECONDS % 60))
