#!/usr/bin/env bash
# Builds the handheld's program for little-endian MIPS32 (mipsel-linux-gnu):
#   build-mipsel/          the core, korvaxeon-run, the test programs and the
#                          desktop front end, whose tests tools/cross-test.sh
#                          runs under user-mode emulation
#   build-mipsel/handheld/ the handheld front end (KORVAXEON_HANDHELD=ON, the
#                          only build that drives the clock registers; never run here)
# Installs only what is missing: the cross compilers, qemu-user, and the
# target's libraries, downloaded as Debian mipsel packages and unpacked into
# build-mipsel/sysroot. Once done it needs no network.
#   tools/cross-build.sh              both trees
#   tools/cross-build.sh --no-handheld  only build-mipsel/
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=$root/build-mipsel
sysroot=$build_dir/sysroot
apt_dir=$build_dir/apt

# Headers, link libraries and the shared libraries they need at run time
# (the C and C++ run-time libraries come with the cross compilers).
TARGET_PACKAGES=(
  zlib1g zlib1g-dev libminizip1 libminizip-dev libmd0 libmd-dev
  libpng16-16 libpng-dev libgtest-dev libgmock-dev
  libsdl1.2debian libsdl1.2-dev libsdl-image1.2 libsdl-image1.2-dev
  libspeexdsp1 libspeexdsp-dev
  # what SDL and SDL_image themselves link
  libasound2 libpulse0 libx11-6 libxext6 libcaca0 libxcb1 libx11-xcb1 libxau6 libxdmcp6 libbsd0
  libslang2 libncursesw6 libtinfo6 libjpeg62-turbo libtiff6 libwebp7 libdeflate0
  libjbig0 liblerc4 liblzma5 libzstd1 libdbus-1-3 libsystemd0 libsndfile1 libasyncns0
  libcap2 libgcrypt20 libgpg-error0 liblz4-1 libflac12 libogg0 libvorbis0a
  libvorbisenc2 libopus0 libmpg123-0 libmp3lame0
)

# apt with its own package lists for mipsel under build-mipsel/apt: the
# machine's own architectures and package state stay as they are.
target_apt() {
  "$1" -q -o APT::Architecture=mipsel -o APT::Architectures::=mipsel \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status" \
    -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root "${@:2}"
}

prepare_sysroot() {
  local stamp=$sysroot/.packages
  local wanted="${TARGET_PACKAGES[*]}"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then return; fi
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs"
  touch "$apt_dir/status"
  local missing=()
  for p in "${TARGET_PACKAGES[@]}"; do
    compgen -G "$apt_dir/debs/${p}_*_mipsel.deb" >/dev/null || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "cross-build: downloading ${missing[*]}"
    target_apt apt-get update -qq
    (cd "$apt_dir/debs" && target_apt apt-get download "${missing[@]}")
  fi
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  local deb
  for p in "${TARGET_PACKAGES[@]}"; do
    for deb in "$apt_dir/debs/${p}"_*_mipsel.deb; do dpkg -x "$deb" "$sysroot"; done
  done
  fix_absolute_links
  echo "$wanted" >"$stamp"
}

# Some packages link their .so to an absolute /lib/... path; inside the
# sysroot that must point into the sysroot.
fix_absolute_links() {
  local link target
  while IFS= read -r link; do
    target=$(readlink "$link")
    case $target in /*) ln -sfn "$sysroot$target" "$link" ;; esac
  done < <(find "$sysroot" -type l)
}

configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mipsel-linux-gnu.cmake" \
    -DKORVAXEON_MIPSEL_SYSROOT="$sysroot" -DKORVAXEON_BENCH=OFF "$@" >/dev/null
}

./setup.sh crossbuild-essential-mipsel qemu-user
prepare_sysroot
jobs=$(nproc 2>/dev/null || echo 2)
configure_and_build "$build_dir" -DKORVAXEON_HANDHELD=OFF
cmake --build "$build_dir" -j "$jobs"
if [ "${1:-}" != "--no-handheld" ]; then
  configure_and_build "$build_dir/handheld" -DKORVAXEON_HANDHELD=ON -DKORVAXEON_TESTS=OFF
  cmake --build "$build_dir/handheld" -j "$jobs" --target korvaxeon
fi
