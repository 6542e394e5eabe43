#!/usr/bin/env bash
# Records the default cartridge's tone as the device hears it and measures it
# (analyse.py): the program plays under a virtual display, a fire button held
# for the tone, with SDL's disk audio driver paced to a real-time 44100 Hz
# device (pace.c).
#
#   bench/sound/record-tone.sh [--button 1|2] [--seconds N] [--ppm P] [OUT.raw]
#
# Button 1 plays AUDF 12 (1209 Hz), button 2 AUDF 7 (1965 Hz); the tone is
# held N seconds (default 8); --ppm runs the device that much faster than its
# rate, for the rate control to follow. The recording goes to OUT.raw
# (default build/sound/tone.raw). The note is released two seconds before the
# menu is opened, which fades the sound out. Needs a desktop build in build/,
# Xvfb, xdotool and python3-numpy.
set -euo pipefail
button=1 seconds=8 ppm=0 out=
while [ $# -gt 0 ]; do
  case $1 in
    --button) button=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --ppm) ppm=$2; shift 2 ;;
    *) out=$(realpath -m "$1"); shift ;;
  esac
done
cd "$(dirname "$0")/../.."
root=$PWD
[ -n "$out" ] || out=$root/build/sound/tone.raw
case $button in 1) fire=Alt_L ;; 2) fire=Control_L ;; *) echo "record-tone: --button is 1 or 2" >&2; exit 2 ;; esac
for tool in Xvfb xdotool cc; do
  command -v $tool >/dev/null || { echo "record-tone: $tool is needed" >&2; exit 2; }
done
[ -x build/korvaxeon ] || { echo "record-tone: no desktop build in build/ (./test.sh makes one)" >&2; exit 2; }

work=$root/build/sound
mkdir -p "$work/home" "$(dirname "$out")"
cc -O2 -shared -fPIC -o "$work/pace.so" bench/sound/pace.c -ldl
rm -f "$out"

# A display of its own, on the first free number from 90.
display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=
stop() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
export DISPLAY=:$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done

(cd build/home && LD_PRELOAD="$work/pace.so" PACE_PPM=$ppm SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" \
  SDL_DISKAUDIODELAY=977 exec ../korvaxeon --home "$work/home" default.a78 >"$work/program.log" 2>&1) &
program=$!
sleep 3
xdotool mousemove 100 100
sleep 1
xdotool keydown $fire
sleep "$seconds"
xdotool keyup $fire
sleep 2
xdotool key Escape
sleep 1
kill "$program"
wait "$program" 2>/dev/null || true
program=
[ -s "$out" ] || { echo "record-tone: nothing was recorded:" >&2; cat "$work/program.log" >&2; exit 1; }
python=python3
"$python" -c 'import numpy' 2>/dev/null || python=/usr/bin/python3  # the system's, with Debian's numpy
"$python" bench/sound/analyse.py "$out"
