#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the project's own sources with the compile
# commands of built folders, and fails on any finding.
#
#   scripts/check-tidy.sh BASE BUILD...
#     BASE   "all" checks every source the builds compiled; a revision (main, HEAD^)
#            checks the sources changed since it, committed or not, and new ones, and
#            each changed header through one source that includes it
#     BUILD  a build folder made with Ninja and built (Linux, or the mingw-w64 one): a
#            source is checked with the compile command of the first build that has it
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -lt 2 ]; then
  echo "usage: $0 all|REVISION BUILD..." >&2
  exit 2
fi
base=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What was changed, as absolute paths.
: >"$work/changed"
if [ "$base" != all ]; then
  { git diff --name-only --diff-filter=d "$base" -- src tools tests bench fuzz
    git ls-files --others --exclude-standard -- src tools tests bench fuzz
  } | { grep -E '\.(cpp|h)$' || true; } | sed "s|^|$root/|" | sort -u >"$work/changed"
fi

# Compile commands clang reads. A mingw-w64 build's carry an option only GCC knows,
# and clang is told the target and where mingw-w64's C++ library is.
prepare_build() {
  local build=$1 db=$2
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "$build: no compile_commands.json (configure it again)" >&2
    exit 2
  fi
  mkdir -p "$db"
  sed 's/ -fno-keep-inline-dllexport//' "$build/compile_commands.json" >"$db/compile_commands.json"
  : >"$db/args"
  local compiler
  compiler=$(grep -m1 -o '"command": "[^ ]*' "$build/compile_commands.json" | cut -d'"' -f4)
  case "$(basename "$compiler")" in
    *-w64-mingw32-*)
      echo "--extra-arg=--target=$(basename "$compiler" | sed 's/-g++.*//')" >>"$db/args"
      "$compiler" -E -x c++ -v - </dev/null 2>&1 |
        sed -n '/^#include <...>/,/^End of search list/p' | grep '/c++' |
        sed 's/^ */--extra-arg=-isystem/' >>"$db/args"
      ;;
  esac
}

# Each build's sources of the project with what they include, one pair a line:
# compile commands, source, dependency (the source itself too). A source is the
# first dependency Ninja lists for an object.
index=0
for build in "$@"; do
  index=$((index + 1))
  prepare_build "$build" "$work/db$index"
  ninja -C "$build" -t deps | awk -v db="$work/db$index" \
    -v project="^$root/(src|tools|tests|bench|fuzz)/" '
    /^[^ ]/ { first = 1; next }
    /^    / {
      if (first) { source = $1; first = 0 }
      if (source ~ project) print db "\t" source "\t" $1
    }'
done >"$work/deps"

# The sources to check, each with the first build that has it.
if [ "$base" = all ]; then
  cut -f1,2 "$work/deps"
elif [ -s "$work/changed" ]; then
  # A changed header is checked through one source that includes it: its findings
  # are reported wherever it is included.
  awk -F'\t' 'NR == FNR { changed[$0]; next }
    ($3 in changed) && ($3 == $2 || !($3 in covered)) { print $1 "\t" $2; covered[$3] }' \
    "$work/changed" "$work/deps"
fi | awk -F'\t' '!seen[$2]++' >"$work/sources"

count=$(wc -l <"$work/sources")
echo "clang-tidy: $count sources ($base)"
[ "$count" -eq 0 ] && exit 0

# One clang-tidy per source, all cores busy; each one's findings printed whole.
export work
tr '\t' '\n' <"$work/sources" | tr '\n' '\0' | xargs -0 -n 2 -P "$(nproc)" sh -c '
  out=$(mktemp "$work/out.XXXXXX")
  # shellcheck disable=SC2046
  if ! clang-tidy -p "$0" $(cat "$0/args") --quiet --warnings-as-errors="*" "$1" \
      >"$out" 2>&1; then
    cat "$out"
    touch "$work/failed"
  fi'
if [ -e "$work/failed" ]; then
  echo "clang-tidy found faults (above)." >&2
  exit 1
fi
echo "clang-tidy: no findings."
