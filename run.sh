#!/usr/bin/env bash
# Sets the machine up, builds the program and starts it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
exec build/tools/korvaxeon-run "$@"
