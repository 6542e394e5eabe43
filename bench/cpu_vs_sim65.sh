#!/usr/bin/env bash
# The console's processor against a bare 6502: the processor-bound cartridge
# (carts/tests/cpubound.s: Maria's DMA off, a CRC-16 loop of zero-page,
# indirect-indexed and read-modify-write instructions) through
# korvaxeon-run --bench, and the same source assembled for cc65's sim65,
# run one after the other in three rounds; the best round of each counts, so
# a moment of other load on the machine does not decide the ratio. Prints
# the emulated cycles a second of each, their ratio and the goal (the
# console at twice sim65's rate) as met or not met; the goal does not fail
# the script.
#
#   bench/cpu_vs_sim65.sh [BUILD_DIR]   (default: build; a desktop build)
# CART=FILE measures another build of the cartridge (for a runner from a
# tree older than it).
#
# The console's cycles are its whole frames: 262 lines of 114 processor
# cycles (the cartridge is NTSC). sim65 counts its own cycles (-c) and
# returns the last CRC's low byte, which must be the one the loop gives, or
# it did not run the loop.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runner=$build/tools/korvaxeon-run
cart=${CART:-$build/carts/cpubound.a78}
for tool in sim65 cl65; do
  command -v "$tool" >/dev/null || { echo "cpu_vs_sim65: $tool is missing (cc65 brings it)" >&2; exit 2; }
done
[ -x "$runner" ] && [ -f "$cart" ] || { echo "cpu_vs_sim65: no runner or cartridge in $build" >&2; exit 2; }
frames=20000
cycles_per_frame=$((262 * 114))
crc_low=247  # the low byte of the CRC after 2000 passes (SIM65_PASSES)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cl65 -t sim6502 --asm-define SIM65 --asm-include-dir carts/include -o "$work/cpubound.sim" carts/tests/cpubound.s

best_console=0 best_sim65=0
for round in 1 2 3; do
  out=$("$runner" --bench --frames "$frames" "$cart" 2>&1)
  seconds=$(printf '%s\n' "$out" | sed -n 's/.*bench: [0-9]* frames in \([0-9.]*\) s.*/\1/p')
  [ -n "$seconds" ] || { echo "cpu_vs_sim65: no time from the runner: $out" >&2; exit 1; }
  rate=$(awk -v f="$frames" -v c="$cycles_per_frame" -v s="$seconds" 'BEGIN { printf "%.0f", f * c / s }')
  [ "$rate" -le "$best_console" ] || best_console=$rate

  start=$(date +%s%N)
  status=0
  sim_out=$(sim65 -c "$work/cpubound.sim" 2>&1) || status=$?
  end=$(date +%s%N)
  [ "$status" -eq "$crc_low" ] || { echo "cpu_vs_sim65: sim65 ended with $status, not the loop's CRC $crc_low: $sim_out" >&2; exit 1; }
  cycles=$(printf '%s\n' "$sim_out" | awk '$2 == "cycles" { print $1 }')
  rate=$(awk -v c="$cycles" -v ns="$((end - start))" 'BEGIN { printf "%.0f", c / (ns / 1e9) }')
  [ "$rate" -le "$best_sim65" ] || best_sim65=$rate
done

awk -v k="$best_console" -v s="$best_sim65" 'BEGIN {
  ratio = k / s
  printf "processor-bound loop (best of 3): console %.0f M cycles/s, sim65 %.0f M cycles/s, ratio %.2f\n", k / 1e6, s / 1e6, ratio
  printf "goal: the console at 2x sim65: %s\n", (ratio >= 2 ? "met" : "not met")
}'
