#!/usr/bin/env bash
# The handheld's instruction budget: guest instructions per emulated frame of
# the mipsel build, counted under qemu-mipsel by the insn_count.c plugin, for
# the busy frame of 86 sprites, the default cartridge and a POKEY cartridge.
#
#   bench/handheld/budget.sh [--build DIR] [FRAMES]
#
# FRAMES (default 400) is the length of the measured runs. Without --build
# it (re)builds and measures build-mipsel/; --build measures another mipsel
# tree configured from the same toolchain file (other flags, for comparing).
#
# Each figure is the difference of two runs, so start-up, loading and the
# reset drop out:
#   core frame  korvaxeon-run --bench, FRAMES frames less 100 frames, per frame
#   picture     korvaxeon-frame-stages with the RGB565 conversion less without
#   sound       korvaxeon-frame-stages with the sound mix at 44100 Hz less without
#   first frame korvaxeon-run for one frame: the process's start, loading,
#               the reset and that frame (a reset alone is most of it)
# The share is of a 60 Hz frame on the handheld's 336 MHz core at one
# instruction a cycle (5.6 M instructions). On an x86-64 machine with a
# desktop build in build/, the busy core frame's instructions there follow.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=
if [ "${1:-}" = "--build" ]; then
  [ $# -ge 2 ] || { echo "budget: --build needs a folder" >&2; exit 2; }
  build=$(cd "$2" && pwd)
  shift 2
fi
frames=${1:-400}
warmup=100
case $frames in '' | *[!0-9]*) frames=0 ;; esac
if [ "$frames" -le "$warmup" ]; then echo "budget: FRAMES must be a number above $warmup" >&2; exit 2; fi

if [ -z "$build" ]; then
  tools/cross-build.sh --no-handheld >/dev/null
  build=$root/build-mipsel
fi
work=$build/budget
mkdir -p "$work"
plugin=$work/insn_count.so
if [ ! -f "$plugin" ] || [ bench/handheld/insn_count.c -nt "$plugin" ] || [ bench/handheld/qemu_plugin_api.h -nt "$plugin" ]; then
  "${CC:-cc}" -std=c11 -O2 -Wall -Wextra -shared -fPIC -o "$plugin" bench/handheld/insn_count.c
fi

sysroot=$root/build-mipsel/sysroot
library_path=$sysroot/usr/lib/mipsel-linux-gnu:$sysroot/lib/mipsel-linux-gnu:$sysroot/usr/lib/mipsel-linux-gnu/pulseaudio
mipsel=(qemu-mipsel -L /usr/mipsel-linux-gnu -E LD_LIBRARY_PATH="$library_path")
host=(qemu-x86_64)
# count NAME EMULATOR PROGRAM ARGS...: the guest instructions of one run of
# PROGRAM under the emulator whose command is the array EMULATOR into $work/NAME.
count() {
  local name=$1
  local -n emulator=$2
  shift 2
  rm -f "$work/$name"
  "${emulator[@]}" -plugin "$plugin,out=$work/$name" "$@" >/dev/null 2>"$work/$name.err" ||
    { echo "budget: $name failed:" >&2; cat "$work/$name.err" >&2; return 1; }
}
insns() { awk '$1 == "insns" { print $2 }' "$work/$1"; }

carts=(busy:"$build/carts/busy.a78" default:"$build/home/default.a78" pokey:"$build/carts/pokey.a78")
runner=$build/tools/korvaxeon-run
stages=$build/bench/handheld/korvaxeon-frame-stages
pids=()
for entry in "${carts[@]}"; do
  name=${entry%%:*} cart=${entry#*:}
  count "$name.warmup" mipsel "$runner" --bench --frames "$warmup" "$cart" & pids+=($!)
  count "$name.run" mipsel "$runner" --bench --frames "$frames" "$cart" & pids+=($!)
  count "$name.plain" mipsel "$stages" "$cart" "$frames" & pids+=($!)
  count "$name.picture" mipsel "$stages" "$cart" "$frames" picture & pids+=($!)
  count "$name.sound" mipsel "$stages" "$cart" "$frames" sound & pids+=($!)
  count "$name.first" mipsel "$runner" --frames 1 "$cart" & pids+=($!)
done
# The desktop build's busy frame as well, when there is one: its instruction
# count, unlike its time, does not depend on what else the machine is running.
desktop=$root/build/tools/korvaxeon-run
if [ "$(uname -m)" = x86_64 ] && [ -x "$desktop" ]; then
  count desktop.warmup host "$desktop" --bench --frames "$warmup" "$build/carts/busy.a78" & pids+=($!)
  count desktop.run host "$desktop" --bench --frames "$frames" "$build/carts/busy.a78" & pids+=($!)
else
  desktop=
fi
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || exit 1

echo "guest instructions per frame, mipsel build (MIPS32), frames $((warmup + 1))-$frames"
printf '%-9s %12s %12s %12s %12s %8s %12s\n' cartridge "core frame" picture sound total "of 5.6M" "first frame"
for entry in "${carts[@]}"; do
  name=${entry%%:*}
  awk -v name="$name" -v n="$frames" -v w="$warmup" \
    -v run="$(insns "$name.run")" -v warm="$(insns "$name.warmup")" -v plain="$(insns "$name.plain")" \
    -v pic="$(insns "$name.picture")" -v snd="$(insns "$name.sound")" -v first="$(insns "$name.first")" 'BEGIN {
      core = (run - warm) / (n - w); picture = (pic - plain) / n; sound = (snd - plain) / n
      total = core + picture + sound
      printf "%-9s %12.0f %12.0f %12.0f %12.0f %7.1f%% %12.0f\n", name, core, picture, sound, total,
             100 * total / 5600000, first
    }'
done | tee "$work/figures.txt"
# The goal: the busy frame's whole work in a quarter of the frame.
awk -v goal=1400000 '$1 == "busy" {
  verdict = $5 <= goal ? "meets" : sprintf("is %.0f%% over", 100 * ($5 - goal) / goal)
  printf "busy frame: %.2f M %s the goal of %.2f M (a quarter of the frame)\n", $5 / 1e6, verdict, goal / 1e6
}' "$work/figures.txt"
if [ -n "$desktop" ]; then
  awk -v n="$frames" -v w="$warmup" -v run="$(insns desktop.run)" -v warm="$(insns desktop.warmup)" 'BEGIN {
    printf "desktop build (build/, x86-64): busy core frame %.0f instructions\n", (run - warm) / (n - w)
  }'
fi
