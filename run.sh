#!/usr/bin/env bash
# Sets the machine up, builds the program and starts it from the build tree,
# with the arguments given (a cartridge to play, --home DIR, --help). Only
# what playing needs is built (the program, its data folder: the default
# cartridge, the database, the pictures), so the first window comes without
# waiting for the tests and benchmarks; ./test.sh builds those. The
# program reads its shipped files from build/home and keeps the player's in
# the user folder (~/.local/share/korvaxeon unless --home says otherwise).
set -euo pipefail
args=()
for arg in "$@"; do
  # A cartridge path is taken relative to where run.sh was called from.
  if [ -e "$arg" ]; then arg=$(realpath "$arg"); fi
  args+=("$arg")
done
cd "$(dirname "$0")"
./setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target korvaxeon korvaxeon_home korvaxeon_images korvaxeon_carts
exec build/korvaxeon ${args[@]+"${args[@]}"}
