#!/usr/bin/env bash
# Shared set-up of the two commands: installs the Debian packages the command
# needs (only those missing), then configures and builds into build/.
# Sourced by scripts/run.sh (OSTREL_SETUP=run: what building and running the
# app needs) and scripts/test.sh (OSTREL_SETUP=test: that and what the tests
# need). Nothing is installed that would remove a package: apt-get is asked
# first (-s), and when it would remove one (on Debian 12 PulseAudio and
# PipeWire's sound packages remove each other) the command says what is
# missing and stops.
set -euo pipefail

OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OSTREL_BUILD="${OSTREL_BUILD:-$OSTREL_ROOT/build}"
OSTREL_SETUP="${OSTREL_SETUP:-test}"
OSTREL_CMAKE_ARGS=(${OSTREL_CMAKE_ARGS[@]+"${OSTREL_CMAKE_ARGS[@]}"})

# Building and running the app.
OSTREL_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins qt6-svg-dev
  libgl-dev libegl-dev libgl1-mesa-dri
  nlohmann-json3-dev libsimdjson-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libavdevice-dev libx264-dev libx265-dev
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-xfixes0-dev
  libxcb-xinput-dev libxcb-xtest0-dev libxcb-image0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxkbcommon-dev libxkbcommon-x11-dev libpulse-dev fonts-dejavu-core
  libheif-dev qt6-image-formats-plugins
)

# The tests besides: GoogleTest, clang and its sanitizer runtimes for the
# fuzz targets, ffmpeg for
# fixtures, the displays and the test desktop (openbox or Xfce's xfwm4 with
# its settings daemon, xfconf; xcompmgr, trayer),
# their tools, a bus and gdb for a hung test's stacks. Their audio server
# is the machine's own kind (ostrel_test_audio_packages).
OSTREL_TEST_PACKAGES=(
  libgtest-dev libgmock-dev clang libclang-rt-dev ffmpeg
  xvfb xauth xdotool x11-utils x11-xserver-utils python3 procps
  openbox xfwm4 xfconf xcompmgr trayer dbus-daemon dbus-bin gdb locales
)

ostrel_package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The tests' audio server (scripts/services.sh runs it privately): PulseAudio
# where it is installed or no sound system is, PipeWire with its PulseAudio
# service and WirePlumber where the machine's sound is PipeWire. pactl
# (pulseaudio-utils) sets up either.
ostrel_test_audio_packages() {
  local server="${OSTREL_TEST_AUDIO_SERVER:-}"
  if [ -z "$server" ]; then
    server=pulseaudio
    if ! ostrel_package_installed pulseaudio \
        && { ostrel_package_installed pipewire-pulse || ostrel_package_installed pipewire; }; then
      server=pipewire
    fi
  fi
  if [ "$server" = pipewire ]; then
    echo pipewire pipewire-pulse wireplumber pulseaudio-utils
  else
    echo pulseaudio pulseaudio-utils
  fi
}

# The packages apt-get would remove to install PACKAGES (a simulation, which
# changes nothing), on one line.
ostrel_planned_removals() {
  local removed
  removed="$(apt-get -s install --no-install-recommends "$@" 2>/dev/null | awk '/^Remv /{print $2}' | tr '\n' ' ')"
  printf '%s' "${removed% }"
}

# Says which of PACKAGES would remove others, and what: halves the list
# while a half still plans a removal (one simulation a package would take
# minutes on a fresh machine).
ostrel_name_removers() {
  [ $# -gt 0 ] || return 0
  local removed
  removed="$(ostrel_planned_removals "$@")"
  [ -n "$removed" ] || return 0
  if [ $# -eq 1 ]; then
    echo "  $1 would remove $removed"
    return 0
  fi
  local half=$(($# / 2))
  ostrel_name_removers "${@:1:half}"
  ostrel_name_removers "${@:half+1}"
}

ostrel_install_packages() {
  local missing=() package
  for package in "$@"; do
    ostrel_package_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  local removed
  removed="$(ostrel_planned_removals "${missing[@]}")"
  if [ -n "$removed" ]; then
    echo "Missing: ${missing[*]}" >&2
    echo "Installing them would remove $removed, so nothing was installed." >&2
    ostrel_name_removers "${missing[@]}" >&2
    echo "Install what is missing in a way that suits this machine, then run the command again." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The media tests also run in a locale with a decimal comma (tests/CMakeLists.txt).
ostrel_make_comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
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

if [ "$OSTREL_SETUP" = run ]; then
  ostrel_install_packages "${OSTREL_BUILD_PACKAGES[@]}"
  # The tests are built only where their library is (a developer's machine);
  # the app needs none of it.
  if ostrel_package_installed libgtest-dev && ostrel_package_installed libgmock-dev; then
    OSTREL_CMAKE_ARGS+=(-DOSTREL_BUILD_TESTS=ON)
  else
    OSTREL_CMAKE_ARGS+=(-DOSTREL_BUILD_TESTS=OFF)
  fi
else
  # shellcheck disable=SC2046
  ostrel_install_packages "${OSTREL_BUILD_PACKAGES[@]}" "${OSTREL_TEST_PACKAGES[@]}" $(ostrel_test_audio_packages)
  ostrel_make_comma_locale
  OSTREL_CMAKE_ARGS+=(-DOSTREL_BUILD_TESTS=ON)
fi
ostrel_build
