#!/usr/bin/env bash
# The handheld's instruction budget: guest instructions per emulated frame of
# the mipsel build, counted under qemu-mipsel by the insn_count.c plugin, for
# the busy frame of 86 sprites, the default cartridge and a POKEY cartridge.
#
#   bench/handheld/budget.sh [FRAMES]     (default 400)
#
# Each figure is the difference of two runs, so start-up, loading and the
# reset drop out:
#   core frame  korvaxeon-run --bench, FRAMES frames less 100 frames, per frame
#   picture     korvaxeon-frame-stages with the RGB565 conversion less without
#   sound       korvaxeon-frame-stages with the sound mix at 44100 Hz less without
#   first frame korvaxeon-run for one frame: the process's start, loading,
#               the reset and that frame (a reset alone is most of it)
# The share is of a 60 Hz frame on the handheld's 336 MHz core at one
# instruction a cycle (5.6 M instructions).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
frames=${1:-400}
warmup=100
case $frames in '' | *[!0-9]*) echo "budget: FRAMES must be a number above $warmup" >&2; exit 2 ;; esac
if [ "$frames" -le "$warmup" ]; then echo "budget: FRAMES must be a number above $warmup" >&2; exit 2; fi

tools/cross-build.sh --no-handheld >/dev/null
build=$root/build-mipsel
work=$build/budget
mkdir -p "$work"
plugin=$work/insn_count.so
if [ ! -f "$plugin" ] || [ bench/handheld/insn_count.c -nt "$plugin" ] || [ bench/handheld/qemu_plugin_api.h -nt "$plugin" ]; then
  cc -std=c11 -O2 -Wall -Wextra -shared -fPIC -o "$plugin" bench/handheld/insn_count.c
fi

sysroot=$build/sysroot
library_path=$sysroot/usr/lib/mipsel-linux-gnu:$sysroot/lib/mipsel-linux-gnu:$sysroot/usr/lib/mipsel-linux-gnu/pulseaudio
# count NAME PROGRAM ARGS...: the guest instructions of one run into $work/NAME.
count() {
  local name=$1; shift
  rm -f "$work/$name"
  qemu-mipsel -L /usr/mipsel-linux-gnu -E LD_LIBRARY_PATH="$library_path" \
    -plugin "$plugin,out=$work/$name" "$@" >/dev/null 2>"$work/$name.err" ||
    { echo "budget: $name failed:" >&2; cat "$work/$name.err" >&2; return 1; }
}
insns() { awk '$1 == "insns" { print $2 }' "$work/$1"; }

carts=(busy:"$build/carts/busy.a78" default:"$build/home/default.a78" pokey:"$build/carts/pokey.a78")
runner=$build/tools/korvaxeon-run
stages=$build/bench/handheld/korvaxeon-frame-stages
pids=()
for entry in "${carts[@]}"; do
  name=${entry%%:*} cart=${entry#*:}
  count "$name.warmup" "$runner" --bench --frames "$warmup" "$cart" & pids+=($!)
  count "$name.run" "$runner" --bench --frames "$frames" "$cart" & pids+=($!)
  count "$name.plain" "$stages" "$cart" "$frames" & pids+=($!)
  count "$name.picture" "$stages" "$cart" "$frames" picture & pids+=($!)
  count "$name.sound" "$stages" "$cart" "$frames" sound & pids+=($!)
  count "$name.first" "$runner" --frames 1 "$cart" & pids+=($!)
done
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
done
