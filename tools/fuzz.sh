#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ in build-fuzz/ (clang, address and
# undefined-behaviour sanitizers) and runs each one over its seeds (made by the
# project's own writers) and its committed corpus tests/fuzz/corpus/<reader>/,
# then over a bounded number of new inputs. Any crash, leak, sanitizer report,
# broken promise, input slower than a second or allocation past the memory
# limit is a finding: the input is kept in build-fuzz/fuzz/findings/ and the
# script exits non-zero.
#
#   tools/fuzz.sh                 every target
#   tools/fuzz.sh NAME...         only these (read_png, savestate, ...)
#
# Bounds, from the environment: FUZZ_RUNS new inputs per target (4000),
# FUZZ_SECONDS at most per target (20), FUZZ_JOBS targets at once (up to 2),
# FUZZ_CMAKE_ARGS extra configure arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh

build=build-fuzz
runs=${FUZZ_RUNS:-4000}
seconds=${FUZZ_SECONDS:-20}
cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$((cores < 2 ? 1 : 2))}

# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAXEON_FUZZ=ON \
  -DKORVAXEON_TESTS=OFF -DKORVAXEON_BENCH=OFF ${FUZZ_CMAKE_ARGS:-} >/dev/null
if [ ! -f "$build/fuzz_targets.txt" ]; then
  echo "fuzz: the root CMakeLists.txt does not add tests/fuzz when KORVAXEON_FUZZ is ON" >&2
  exit 1
fi
cmake --build "$build" -j "$cores" --target korvaxeon_fuzz korvaxeon_carts

out=$build/fuzz
rm -rf "$out/seeds" "$out/work" "$out/logs"
mkdir -p "$out/seeds" "$out/work" "$out/logs" "$out/findings"
"$(cat "$build/fuzz_seed_maker.txt")" "$out/seeds"
# The project's own cartridges, assembled by cc65, are the programs the run target starts from.
mkdir -p "$out/seeds/cartridge_run"
cp "$build"/carts/*.a78 "$build"/home/default.a78 "$out/seeds/cartridge_run/"

# The targets write every input to a file: in memory where there is some, in
# one folder that goes when the script ends, whatever a crashed target left.
scratch_parent=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_parent=/dev/shm; fi
scratch=$(mktemp -d "$scratch_parent/korvaxeon-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

wanted=" $* "
targets=()
while read -r name program; do
  reader=${name#fuzz_}
  if [ $# -eq 0 ] || [[ $wanted == *" $reader "* ]]; then targets+=("$reader $program"); fi
done <"$build/fuzz_targets.txt"

run_one() {
  local reader=$1 program=$2 corpora=()
  mkdir -p "$out/work/$reader"
  for dir in "$out/seeds/$reader" "tests/fuzz/corpus/$reader"; do
    [ -d "$dir" ] && corpora+=("$dir")
  done
  # New inputs are written to the first folder; the seeds and the committed corpus stay as they are.
  "$program" -runs="$runs" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$reader-" "$out/work/$reader" "${corpora[@]}" >"$out/logs/$reader.log" 2>&1
}

passed=0
failed=0
report() {
  local reader=$1 status=$2 log="$out/logs/$1.log"
  local done_line
  done_line=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 inputs in \2 s/p' "$log")
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: $reader: ${done_line:-no run count}, no finding"
  else
    failed=$((failed + 1))
    echo "fuzz: $reader: FINDING (exit $status), log $log"
    grep -E 'ERROR|SUMMARY|broken promise|runtime error|Test unit written' "$log" | head -n 12 | sed 's/^/  /'
  fi
}

declare -A running=()
for entry in "${targets[@]}"; do
  read -r reader program <<<"$entry"
  while [ ${#running[@]} -ge "$jobs" ]; do
    set +e
    wait -n -p done_pid
    status=$?
    set -e
    report "${running[$done_pid]}" "$status"
    unset "running[$done_pid]"
  done
  run_one "$reader" "$program" &
  running[$!]=$reader
done
while [ ${#running[@]} -gt 0 ]; do
  set +e
  wait -n -p done_pid
  status=$?
  set -e
  report "${running[$done_pid]}" "$status"
  unset "running[$done_pid]"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
