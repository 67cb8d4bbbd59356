#!/usr/bin/env bash
# Shared set-up of the two commands: installs the Debian packages the project
# needs (only those missing), then configures and builds into build/.
# Sourced by scripts/run.sh and scripts/test.sh.
set -euo pipefail

OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OSTREL_BUILD="${OSTREL_BUILD:-$OSTREL_ROOT/build}"
OSTREL_CMAKE_ARGS=(${OSTREL_CMAKE_ARGS[@]+"${OSTREL_CMAKE_ARGS[@]}"})

OSTREL_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins qt6-svg-dev
  libgl-dev libegl-dev libgl1-mesa-dri
  nlohmann-json3-dev libgtest-dev libgmock-dev
  libsimdjson-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libavdevice-dev libx264-dev libx265-dev ffmpeg
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-xfixes0-dev
  libxcb-xinput-dev libxcb-xtest0-dev libxcb-image0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxkbcommon-dev libxkbcommon-x11-dev libpulse-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils pulseaudio pulseaudio-utils fonts-dejavu-core
  openbox xcompmgr trayer dbus-daemon gdb
  libheif-dev qt6-image-formats-plugins
)

ostrel_install_packages() {
  local missing=()
  for package in "${OSTREL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ostrel_build() {
  local generator=()
  [ -f "$OSTREL_BUILD/CMakeCache.txt" ] || generator=(-G Ninja)
  # ccache lets several work trees (and repeated clean builds) share objects.
  # It caches sources that use a precompiled header only when told that the
  # header's macros and fresh time stamps are safe to ignore. Paths are
  # hashed relative to the source tree and without the build folder, so the
  # sanitized build takes the tests' objects the plain build made.
  local launcher=()
  command -v ccache >/dev/null && launcher=(
    "-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=$OSTREL_ROOT;CCACHE_NOHASHDIR=1;ccache")
  # A unity build compiles each library's sources a few at a time as one
  # file, which roughly halves a clean build; OSTREL_UNITY_BUILD=OFF keeps one
  # object per source, which suits editing (and ccache across checkouts).
  # Line tables only (-g1): stacks stay readable, objects and links stay small.
  cmake -S "$OSTREL_ROOT" -B "$OSTREL_BUILD" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_UNITY_BUILD=${OSTREL_UNITY_BUILD:-ON}" "-DOSTREL_BUILD_BENCH=${OSTREL_BUILD_BENCH:-ON}" \
    "${OSTREL_CMAKE_ARGS[@]}" >/dev/null
  cmake --build "$OSTREL_BUILD" --parallel "${OSTREL_BUILD_JOBS:-$(nproc)}"
}

ostrel_install_packages
ostrel_build
