#!/usr/bin/env bash
# tools/check-layers.sh on small trees in a scratch folder: a tree whose
# includes all run down passes; each include that runs upward, from any file
# of any layer, the core's and the tests' included, is listed with its file and
# line; and the tree's own faults (a folder missing, a source in no layer, one
# header name twice) fail it too.
#
#   tests/tools/check_layers_test.sh tools/check-layers.sh
set -euo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Every case starts from this tree: the table's folders, each layer including
# the one under it and its own, the core including only the core, and headers
# the table does not rank (the system's, the build's, the tests' fixtures)
# included from anywhere.
BASE='
file frontend/platform/Screen.h
| #include <SDL/SDL.h>
| // #include "App.h" in a comment is not an include
file frontend/toolkit/Toolkit.h
| #include "Screen.h"
file frontend/services/Video.h
| #include "Toolkit.h"
| #include "Console.h"
file frontend/screens/Menu.h
| #include "Video.h"
file frontend/screens/Menu.cpp
| #include "Menu.h"
| #include "Screen.h"
file frontend/app/App.cpp
| #include "Menu.h"
| #include "BuildInfo.h"
file core/machine/Console.h
| #include <cstdint>
file core/chips/Maria.cpp
| #include "Console.h"
file tests/support/FrontEndHome.h
| #include "App.h"
file tests/frontend/services/video_test.cpp
| #include "Video.h"
| #include "FrontEndHome.h"
'

# case NAME, then the files it adds or replaces (file PATH and its "| " lines),
# the folders it takes away (remove PATH), the exit status (expect), the lines
# the check must print (listed) and how many fault lines it prints (faults).
CASES='
case a tree whose includes all run down passes
expect 0
faults 0

case a toolkit file including a service is listed with its line
file frontend/toolkit/Toolkit.cpp
| #include "Toolkit.h"
| #include "Video.h"
expect 1
listed UPWARD   frontend/toolkit/Toolkit.cpp:2: Video.h is services (frontend/services), above toolkit
faults 1

case every upward include is listed, in every file, not only the first
file frontend/platform/Buttons.cpp
| #include "Screen.h"
| #include "Menu.h"
|
| #include "Toolkit.h"
file frontend/app/App.h
file frontend/services/Input.cpp
| #include "Video.h"
| #include "App.h"
expect 1
listed UPWARD   frontend/platform/Buttons.cpp:2: Menu.h is screens (frontend/screens), above platform
listed UPWARD   frontend/platform/Buttons.cpp:4: Toolkit.h is toolkit (frontend/toolkit), above platform
listed UPWARD   frontend/services/Input.cpp:2: App.h is application (frontend/app), above services
faults 3

case the core including a header of the front end
file frontend/app/App.h
file core/media/Cartridge.cpp
| #include "Console.h"
| #include "App.h"
expect 1
listed UPWARD   core/media/Cartridge.cpp:2: the core includes App.h, a header of the front end (application, frontend/app)
faults 1

case a test including a header above its folder layer
file tests/frontend/toolkit/toolkit_test.cpp
| #include "Toolkit.h"
| #include "Menu.h"
expect 1
listed UPWARD   tests/frontend/toolkit/toolkit_test.cpp:2: Menu.h is screens (frontend/screens), above toolkit
faults 1

case an include written with a folder, with spaces or in angle brackets
file frontend/toolkit/Font.cpp
| #include "../screens/Menu.h"
|   #  include <Video.h>
expect 1
listed UPWARD   frontend/toolkit/Font.cpp:1: Menu.h is screens (frontend/screens), above toolkit
listed UPWARD   frontend/toolkit/Font.cpp:2: Video.h is services (frontend/services), above toolkit
faults 2

case sources in a folder the table does not rank
file frontend/extra/Net.cpp
| #include "Menu.h"
file tests/frontend/extra/net_test.cpp
expect 1
listed UNRANKED frontend/extra: its sources are in no layer (add the folder to tools/check-layers.sh)
listed UNRANKED tests/frontend/extra: its sources are in no layer (add the folder to tools/check-layers.sh)
faults 2

case one header name in two layers
file frontend/screens/Screen.h
expect 1
listed TWICE    Screen.h is in frontend/platform and in frontend/screens: the flat include path takes either
faults 1

case a folder of the table missing
remove tests/frontend/platform
expect 1
listed MISSING  tests/frontend/platform: a folder of the layer table is not in the tree
faults 1
'

# Builds the tree of a case (the base, then its own lines) in the folder $1.
build() {
  local root=$1 layout=$2 current="" line
  mkdir -p "$root"
  while IFS= read -r folder; do mkdir -p "$root/$folder"; done < <("$check" --folders)
  while IFS= read -r line; do
    case $line in
      "file "*)
        current=$root/${line#file }
        mkdir -p "$(dirname "$current")"
        : >"$current"
        ;;
      "remove "*) rm -rf "${root:?}/${line#remove }" ;;
      "|"*) line=${line#|}; printf '%s\n' "${line# }" >>"$current" ;;
    esac
  done <<<"$layout"
}

failures=0
run_case() {
  local name=$1 layout=$2
  local root=$scratch/case$((++cases)) expect="" faults="" listed=() line status output
  build "$root" "$BASE"$'\n'"$layout"
  while IFS= read -r line; do
    case $line in
      "expect "*) expect=${line#expect } ;;
      "faults "*) faults=${line#faults } ;;
      "listed "*) listed+=("${line#listed }") ;;
    esac
  done <<<"$layout"
  set +e
  output=$("$check" "$root" 2>&1)
  status=$?
  set -e
  local wrong=()
  [ "$status" = "$expect" ] || wrong+=("exit status $status, wanted $expect")
  for line in "${listed[@]+"${listed[@]}"}"; do
    grep -qxF -- "$line" <<<"$output" || wrong+=("missing line: $line")
  done
  local count
  count=$(grep -c -E '^(UPWARD|MISSING|UNRANKED|TWICE) ' <<<"$output" || true)
  [ "$count" = "$faults" ] || wrong+=("$count fault lines, wanted $faults")
  if [ "${#wrong[@]}" -eq 0 ]; then
    echo "ok    $name"
  else
    echo "FAIL  $name"
    printf '        %s\n' "${wrong[@]}"
    sed 's/^/        | /' <<<"$output"
    failures=$((failures + 1))
  fi
}

cases=0
layout=""
name=""
while IFS= read -r line; do
  if [[ $line == "case "* ]]; then
    [ -z "$name" ] || run_case "$name" "$layout"
    name=${line#case }
    layout=""
  else
    layout+=$line$'\n'
  fi
done <<<"$CASES"
[ -z "$name" ] || run_case "$name" "$layout"

echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
