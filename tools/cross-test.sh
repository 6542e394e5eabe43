#!/usr/bin/env bash
# Builds the mipsel trees (tools/cross-build.sh) and runs the core's and the
# runner's test programs of build-mipsel/ under qemu-user: ctest starts each
# test through the toolchain's emulator, with the cross compilers' C library
# and the sysroot's shared libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/cross-build.sh "$@"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build-mipsel --output-on-failure -j "$jobs" \
  -L '^(core_machine_tests|core_chips_tests|core_media_tests|tools_tests)$'
