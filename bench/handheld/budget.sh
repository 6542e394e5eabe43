#!/usr/bin/env bash
# The handheld's instruction budget: guest instructions per emulated frame of
# the mipsel build, counted under qemu-mipsel by the insn_count.c plugin, for
# the heavy frame (a full-screen bitmap of objects, 86 sprites over it, a
# scroller and POKEY music: the busiest homebrew screens), the busy frame of
# 86 sprites on a plain screen, the default cartridge, a POKEY cartridge and
# every channel of the YM2151 playing.
#
#   bench/handheld/budget.sh [--build DIR] [--profile] [FRAMES]
#
# FRAMES (default 400) is the length of the measured runs. Without --build
# it (re)builds and measures build-mipsel/; --build measures another mipsel
# tree configured from the same toolchain file (other flags, for comparing).
# --profile adds where the busy frame's instructions go: the functions of
# korvaxeon-run that execute the most over a run of FRAMES frames.
#
# Each figure is the difference of two runs, so start-up, loading and the
# reset drop out:
#   core frame  korvaxeon-run --bench, FRAMES frames less 100 frames, per frame
#   picture     korvaxeon-frame-stages with the picture in RGB565 (Maria drawing
#               the screen's pixels too, and the screen copy) less without
#   sound       korvaxeon-frame-stages with the sound mix at 44100 Hz less without
#   first frame korvaxeon-run for one frame: the process's start, loading,
#               the reset and that frame (a reset alone is most of it)
# The share is of a 60 Hz frame on the handheld's 336 MHz core at one
# instruction a cycle (5.6 M instructions). The heavy frame's goals follow, as
# met or not met (they are being worked on, so they do not fail the script):
# its core frame at most 0.7 M, with the picture and the sound at most 1.0 M.
# On an x86-64 machine with a desktop build in build/, the busy and the heavy
# core frames' instructions there follow (the heavy one's goal: 550 000), and
# bench/cpu_vs_sim65.sh's processor-bound loop against sim65.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=
if [ "${1:-}" = "--build" ]; then
  [ $# -ge 2 ] || { echo "budget: --build needs a folder" >&2; exit 2; }
  build=$(cd "$2" && pwd)
  shift 2
fi
profile=0
if [ "${1:-}" = "--profile" ]; then profile=1; shift; fi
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
# PROGRAM under the emulator whose command is the array EMULATOR into
# $work/NAME; with $blocks set, every block's runs into $work/$blocks as well.
count() {
  local name=$1
  local -n emulator=$2
  shift 2
  rm -f "$work/$name"
  local options=out=$work/$name
  [ -z "${blocks:-}" ] || options+=,blocks=$work/$blocks
  "${emulator[@]}" -plugin "$plugin,$options" "$@" >/dev/null 2>"$work/$name.err" ||
    { echo "budget: $name failed:" >&2; cat "$work/$name.err" >&2; return 1; }
}
insns() { awk '$1 == "insns" { print $2 }' "$work/$1"; }
# start NAME EMULATOR PROGRAM ARGS...: count in the background.
runs=()
pids=()
start() {
  runs+=("$1")
  count "$@" &
  pids+=($!)
}

# ym2151: every channel of the FM chip playing (carts/tests/ymeight.s).
carts=(heavy:"$build/carts/heavy.a78" busy:"$build/carts/busy.a78" default:"$build/home/default.a78" pokey:"$build/carts/pokey.a78"
  ym2151:"$build/carts/ymeight.a78")
runner=$build/tools/korvaxeon-run
stages=$build/bench/handheld/korvaxeon-frame-stages
for entry in "${carts[@]}"; do
  name=${entry%%:*} cart=${entry#*:}
  start "$name.warmup" mipsel "$runner" --bench --frames "$warmup" "$cart"
  start "$name.run" mipsel "$runner" --bench --frames "$frames" "$cart"
  start "$name.plain" mipsel "$stages" "$cart" "$frames"
  start "$name.picture" mipsel "$stages" "$cart" "$frames" picture
  start "$name.sound" mipsel "$stages" "$cart" "$frames" sound
  start "$name.first" mipsel "$runner" --frames 1 "$cart"
done
# The desktop build's busy frame as well, when there is one: its instruction
# count, unlike its time, does not depend on what else the machine is running.
desktop=$root/build/tools/korvaxeon-run
if [ "$(uname -m)" = x86_64 ] && [ -x "$desktop" ]; then
  start desktop.warmup host "$desktop" --bench --frames "$warmup" "$build/carts/busy.a78"
  start desktop.run host "$desktop" --bench --frames "$frames" "$build/carts/busy.a78"
  start desktop.heavy.warmup host "$desktop" --bench --frames "$warmup" "$build/carts/heavy.a78"
  start desktop.heavy.run host "$desktop" --bench --frames "$frames" "$build/carts/heavy.a78"
else
  desktop=
fi
if [ $profile -eq 1 ]; then
  blocks=busy.blocks start busy.profile mipsel "$runner" --bench --frames "$frames" "$build/carts/busy.a78"
fi
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || exit 1
# A plugin that counted nothing stops the script rather than giving figures made of nothing.
for run in "${runs[@]}"; do
  case $(insns "$run") in '' | 0 | *[!0-9]*) echo "budget: no instruction count for $run" >&2; exit 1 ;; esac
done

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
# The heavy frame's goals on the handheld: 200 MHz at 0.7 instructions a
# cycle is 2.33 M instructions a frame, and the core with the picture and
# the sound must leave most of it for the blit and a lower clock.
awk '$1 == "heavy" {
  printf "heavy core frame: %.2f M, goal <= 0.70 M: %s\n", $2 / 1e6, ($2 <= 700000 ? "met" : "not met")
  printf "heavy frame with picture and sound: %.2f M, goal <= 1.00 M: %s\n", $5 / 1e6, ($5 <= 1000000 ? "met" : "not met")
}' "$work/figures.txt"
if [ -n "$desktop" ]; then
  awk -v n="$frames" -v w="$warmup" -v run="$(insns desktop.run)" -v warm="$(insns desktop.warmup)" 'BEGIN {
    printf "desktop build (build/, x86-64): busy core frame %.0f instructions\n", (run - warm) / (n - w)
  }'
  awk -v n="$frames" -v w="$warmup" -v run="$(insns desktop.heavy.run)" -v warm="$(insns desktop.heavy.warmup)" 'BEGIN {
    heavy = (run - warm) / (n - w)
    printf "desktop build (build/, x86-64): heavy core frame %.0f instructions, goal <= 550000: %s\n", heavy,
           (heavy <= 550000 ? "met" : "not met")
  }'
  if command -v sim65 >/dev/null && [ -f "$root/build/carts/cpubound.a78" ]; then
    bench/cpu_vs_sim65.sh "$root/build"
  fi
fi

# The profile: each block's instructions go to the function of the program
# whose symbol covers the block's address, the rest to the libraries.
print_profile() {
  local elf=$1 blocks=$2
  local first_code
  first_code=$(mipsel-linux-gnu-readelf -lW "$elf" | awk '$1 == "LOAD" && $NF ~ /0x/ && $(NF - 1) ~ /E/ { print $3; exit }')
  {
    mipsel-linux-gnu-nm -C -S -t d --defined-only "$elf" | awk '$3 ~ /^[tTwW]$/ && NF >= 4 {
      name = $4; for (i = 5; i <= NF; ++i) name = name " " $i
      printf "%d S %d %s\n", $1, $2, name
    }'
    awk -v low="$((first_code))" '$1 == "start" { base = $2 - low } $1 == "block" { printf "%.0f B %.0f\n", $2 - base, $3 * $4 }' "$blocks"
  } | sort -k1,1n -k2,2r | awk -v frames="$frames" '
    $2 == "S" { name = $4; for (i = 5; i <= NF; ++i) name = name " " $i; end = $1 + $3; next }
    { total += $3; if (name != "" && $1 < end) spent[name] += $3; else spent["(libraries, loader)"] += $3 }
    END {
      printf "where the busy frame goes: %d frames, %.0f instructions a frame\n", frames, total / frames
      for (f in spent) printf "%6.2f%% %10.0f  %s\n", 100 * spent[f] / total, spent[f] / frames, f
    }' | { read -r title; echo "$title"; sort -rn | head -30; }
}
if [ $profile -eq 1 ]; then print_profile "$runner" "$work/busy.blocks"; fi
