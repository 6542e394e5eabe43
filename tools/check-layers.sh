#!/usr/bin/env bash
# The front end is built in layers, each using only the ones below it: the
# platform (SDL and the operating system), the drawing toolkit, the services,
# the screens, the application. The console core sits under all of them and
# includes none of their headers. The build puts every folder on one flat
# include path, so nothing else stops a header from reaching upward: this
# reads every #include of the folders below and fails, listing each one, when
# a file includes a header of a higher layer than its own.
#
#   tools/check-layers.sh [ROOT]     check the tree at ROOT (default: this one)
#   tools/check-layers.sh --folders  print the table's folders, one a line
#
# A test folder mirrors its layer and follows the same rule. A header from a
# folder the table leaves out (the system's, SDL's, the build's generated
# ones, the tests' shared fixtures in tests/support) is not ranked and may be
# included from anywhere. It also fails when a folder of the table is
# missing, when a source file sits in a folder under core/, frontend/ or
# tests/frontend/ that the table does not rank, and when two ranked folders
# hold headers of the same name (the flat include path cannot tell them apart).
set -euo pipefail

# Folder, then its rank: a file may include headers of its own rank and below.
LAYERS=(
  core/machine 0
  core/machine/devices 0
  core/chips 0
  core/media 0
  frontend/platform 1
  frontend/toolkit 2
  frontend/services 3
  frontend/screens 4
  frontend/app 5
  tests/frontend/platform 1
  tests/frontend/toolkit 2
  tests/frontend/services 3
  tests/frontend/screens 4
  tests/frontend/app 5
)
RANK_NAMES=(core platform toolkit services screens application)
# Every source file under these belongs in one of the table's folders.
GUARDED=(core frontend tests/frontend)

if [ "${1:-}" = "--folders" ]; then
  for ((i = 0; i < ${#LAYERS[@]}; i += 2)); do echo "${LAYERS[i]}"; done
  exit 0
fi
if [ "$#" -gt 1 ] || [[ "${1:-}" == -* ]]; then
  echo "usage: $0 [ROOT] | --folders" >&2
  exit 2
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

status=0
declare -A rank_of_folder header_rank header_folder
for ((i = 0; i < ${#LAYERS[@]}; i += 2)); do
  folder=${LAYERS[i]}
  rank_of_folder[$folder]=${LAYERS[i + 1]}
  if [ ! -d "$folder" ]; then
    echo "MISSING  $folder: a folder of the layer table is not in the tree"
    status=1
  fi
done

sources() { find "$1" -maxdepth 1 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort; }

for ((i = 0; i < ${#LAYERS[@]}; i += 2)); do
  folder=${LAYERS[i]}
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    case $file in *.h | *.hpp) ;; *) continue ;; esac
    name=${file##*/}
    if [ -n "${header_folder[$name]:-}" ]; then
      echo "TWICE    $name is in ${header_folder[$name]} and in $folder: the flat include path takes either"
      status=1
      continue
    fi
    header_folder[$name]=$folder
    header_rank[$name]=${LAYERS[i + 1]}
  done < <(sources "$folder")
done

for guarded in "${GUARDED[@]}"; do
  [ -d "$guarded" ] || continue
  while IFS= read -r folder; do
    folder=${folder#./}
    [ -n "${rank_of_folder[$folder]:-}" ] && continue
    if [ -n "$(sources "$folder")" ]; then
      echo "UNRANKED $folder: its sources are in no layer (add the folder to tools/check-layers.sh)"
      status=1
    fi
  done < <(find "$guarded" -type d | sort)
done

checked=0
for ((i = 0; i < ${#LAYERS[@]}; i += 2)); do
  folder=${LAYERS[i]}
  rank=${LAYERS[i + 1]}
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    checked=$((checked + 1))
    # Line number and the name between the quotes or angle brackets.
    while IFS=: read -r line included; do
      name=${included##*/}
      wanted=${header_rank[$name]:-}
      [ -n "$wanted" ] || continue
      [ "$wanted" -gt "$rank" ] || continue
      if [ "$rank" -eq 0 ]; then
        echo "UPWARD   $file:$line: the core includes $name, a header of the front end (${RANK_NAMES[wanted]}, ${header_folder[$name]})"
      else
        echo "UPWARD   $file:$line: $name is ${RANK_NAMES[wanted]} (${header_folder[$name]}), above ${RANK_NAMES[rank]}"
      fi
      status=1
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' "$file" |
      sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1:\2/')
  done < <(sources "$folder")
done

if [ "$status" -ne 0 ]; then
  echo "A layer uses only the layers below it: move the function down, hand the value or a callback" \
    "in from above, or split the header, so that no include runs upward." >&2
fi
echo "checked $checked files in ${#rank_of_folder[@]} folders"
exit $status
