#!/usr/bin/env bash
# Lays out every C and C++ file git tracks by .clang-format, or, with --check,
# only reports the files that differ from it and fails (as CI does). The qemu
# plugin header is the library's own and keeps its layout.
#
#   tools/format.sh           rewrite the files in place
#   tools/format.sh --check   change nothing; exit 1 when a file is not laid out
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^bench/handheld/qemu_plugin_api.h$')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
