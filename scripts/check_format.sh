#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from clang-format under the committed .clang-format
# (Debian 12's clang-format 14). `scripts/check_format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/velk-format.$$; then
  # Each finding is a "file:line:column: warning: ..." line followed by the code and a caret line;
  # only the first kind names a file.
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*/not formatted: \1/p' /tmp/velk-format.$$ | sort -u >&2
  rm -f /tmp/velk-format.$$
  echo "Run scripts/check_format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/velk-format.$$
echo "${#files[@]} files formatted"
