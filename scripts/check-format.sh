#!/usr/bin/env bash
# Fails when a C++ source of the tree is off its style (.clang-format), naming the
# lines; clang-format -i FILE puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' |
  xargs -0 clang-format --dry-run -Werror
echo "clang-format: every source in the tree's style."
