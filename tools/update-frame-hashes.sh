#!/usr/bin/env bash
# Regenerates the stored picture hashes of the regression test: every test
# cartridge and the default cartridge, 300 frames of tests/tools/frame_hashes/
# input.txt each, one file per cartridge holding the frames whose picture
# differs from the frame before ("FRAME HASH"). Run it after a change that is
# meant to alter the pictures, and commit the files it rewrites; name
# cartridges (heavy, default, ...) to write only theirs, as for a new one.
#   tools/update-frame-hashes.sh [BUILD_DIR [NAME...]]   (default: build, all)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
[ $# -eq 0 ] || shift
cmake --build "$build_dir" --target korvaxeon-run korvaxeon_carts >/dev/null
runner="$build_dir/tools/korvaxeon-run"
stored=tests/tools/frame_hashes
all=$(mktemp)
trap 'rm -f "$all"' EXIT
cartridges=("$build_dir"/carts/*.a78 "$build_dir"/home/default.a78)
if [ $# -gt 0 ]; then
  cartridges=()
  for name in "$@"; do
    cartridge="$build_dir/carts/$name.a78"
    [ "$name" != default ] || cartridge="$build_dir/home/default.a78"
    [ -f "$cartridge" ] || { echo "update-frame-hashes: no cartridge $cartridge" >&2; exit 1; }
    cartridges+=("$cartridge")
  done
fi
for cartridge in "${cartridges[@]}"; do
  name=$(basename "$cartridge" .a78)
  "$runner" --frames 300 --input "$stored/input.txt" --frame-hashes "$all" "$cartridge" >/dev/null
  awk '$2 != last { print; last = $2 }' "$all" >"$stored/$name.hashes"
  echo "$stored/$name.hashes: $(wc -l <"$stored/$name.hashes") pictures"
done
