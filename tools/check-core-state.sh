#!/usr/bin/env bash
# The console core keeps every piece of its state in a Console, so that a
# program may run as many consoles as it likes, in one thread or in several.
# This lists the writable data and bss symbols of the core library's object
# files, as built, and fails on any but the allowed ones below: tables that
# are built once, before or at their first use, and only read after that.
#
#   tools/check-core-state.sh OBJDUMP OBJECT...
#
# ctest runs it on the objects of korvaxeon_core (an argument may hold several
# objects separated by ';', as CMake's object lists come). Objects built with
# link-time optimisation hold only the compiler's intermediate code and no
# symbols to look at: then it says so and exits 77, which ctest counts as
# skipped; the builds without it (./test.sh --sanitize, the RelWithDebInfo
# builds) run the check.
set -euo pipefail

# Demangled name, then why the symbol may be written (once) outside a console.
ALLOWED=(
  "(anonymous namespace)::PAINT_WORDS"
  "Maria's paint words: a const table its constructor fills at start-up"
  "(anonymous namespace)::noiseTables()::tables"
  "POKEY's 9- and 17-bit polynomial outputs, built on first use and then only read"
  "guard variable for (anonymous namespace)::noiseTables()::tables"
  "the compiler's once-only flag for building POKEY's polynomial tables"
  "(anonymous namespace)::POLY9"
  "a const pointer into POKEY's polynomial tables, set at start-up"
  "(anonymous namespace)::POLY17"
  "a const pointer into POKEY's polynomial tables, set at start-up"
  "Pokey::noise_table"
  "the const reference through which others read POKEY's 17-bit table, set at start-up"
  "Pokey::noise9_table"
  "the const reference through which others read POKEY's 9-bit table, set at start-up"
  "FileIo::(anonymous namespace)::injected()::failure"
  "the tests' injected write failure: the file system is one for the whole program, so is its fault; held under its own lock"
  "guard variable for FileIo::(anonymous namespace)::injected()::failure"
  "the compiler's once-only flag for the injected write failure"
  "SaveState::(anonymous namespace)::SYSTEM_BLOCK"
  "a const index into the save state's block table, worked out at start-up"
)

if [ "$#" -lt 2 ]; then
  echo "usage: $0 OBJDUMP OBJECT..." >&2
  exit 2
fi
objdump=$1
shift
objects=()
for argument in "$@"; do
  IFS=';' read -r -a parts <<<"$argument"
  objects+=("${parts[@]}")
done

demangle=cat
if command -v c++filt >/dev/null 2>&1; then demangle=c++filt; fi

found=""
checked=0
for object in "${objects[@]}"; do
  [ -n "$object" ] || continue
  table=$("$objdump" -t "$object")
  if grep -q -e '\.gnu\.lto_' -e '__gnu_lto_slim' <<<"$table"; then
    echo "$object holds link-time-optimisation code only: no symbols to check (build without KORVAXEON_LTO)"
    exit 77
  fi
  checked=$((checked + 1))
  # objdump -t: "VALUE FLAGS SECTION<tab>SIZE NAME". Writable: .data, .bss,
  # their thread-local and small-data forms and common symbols; .data.rel.ro
  # is made read-only once the loader has relocated it.
  found+=$(awk -F '\t' -v object="$(basename "$object")" '
    NF >= 2 {
      n = split($1, left, " ")
      section = left[n]
      if (section !~ /^(\.data|\.bss|\.tdata|\.tbss|\.sdata|\.sbss|\*COM\*)/) next
      if (section ~ /^\.data\.rel\.ro/) next
      # Skip the symbols that stand for the sections themselves (flag d).
      debug = 0
      for (i = 2; i < n; ++i) if (left[i] ~ /d/) debug = 1
      if (debug) next
      split($2, right, " ")
      name = substr($2, length(right[1]) + 2)
      sub(/^\.hidden /, "", name)
      # The compiler'"'"'s own: the exception personality pointer the loader fills,
      # and the sanitizers'"'"' bookkeeping of a sanitized build.
      if (name ~ /^DW\.ref\./ || name ~ /^(\.L|__asan|___asan|__ubsan|__sancov|__odr_asan)/) next
      print object "\t" section "\t" right[1] "\t" name
    }' <<<"$table")$'\n'
done

if [ "$checked" -eq 0 ]; then
  echo "no object files given" >&2
  exit 2
fi

status=0
seen=()
while IFS=$'\t' read -r object section size mangled; do
  [ -n "$object" ] || continue
  name=$($demangle <<<"$mangled")
  reason=""
  for ((i = 0; i < ${#ALLOWED[@]}; i += 2)); do
    if [ "${ALLOWED[i]}" = "$name" ]; then
      reason=${ALLOWED[i + 1]}
      seen+=("$name")
    fi
  done
  if [ -n "$reason" ]; then
    printf 'allowed  %-16s %-10s %s: %s\n' "$object" "$section" "$name" "$reason"
  else
    printf 'WRITABLE %-16s %-10s %s (%d bytes)\n' "$object" "$section" "$name" "$((16#$size))"
    status=1
  fi
done <<<"$found"

for ((i = 0; i < ${#ALLOWED[@]}; i += 2)); do
  listed=0
  for name in "${seen[@]+"${seen[@]}"}"; do [ "$name" = "${ALLOWED[i]}" ] && listed=1; done
  [ "$listed" -eq 1 ] || echo "note: allowed but not found (the list can lose it): ${ALLOWED[i]}"
done

if [ "$status" -ne 0 ]; then
  echo "The core keeps writable state outside the console: move it into the Console's parts," \
    "or make a table every console shares const or constexpr. A table built once and only read" \
    "after may join the list in tools/check-core-state.sh, with its reason." >&2
fi
echo "checked $checked objects"
exit $status
