#!/usr/bin/env bash
# What the two commands install, decided by scripts/setup.sh from what the
# machine has: stand-ins for dpkg-query (the machine's packages), apt-get
# (which records what it is asked and plans a removal where told) and cmake
# (which builds nothing) are put first on PATH, so nothing is installed or
# built. The run command asks only for what building and running needs, the
# test command adds the tests' packages with an audio server of the
# machine's own kind, neither asks for anything on a machine that has it
# all, and an installation that would remove a package is not made: the
# command names the package that would do it and fails before building.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-setup-packages-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/bin"
# dpkg-query -W -f='${Status}' NAME: installed when NAME is a line of
# $work/installed.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
grep -qx "$last" "$OSTREL_STANDIN/installed" || exit 1
printf 'install ok installed'
SH
# apt-get: records each call; a simulation (-s) plans each package asked
# for and the removals "$work/removes" gives as "PACKAGE REMOVED" lines.
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >>"$OSTREL_STANDIN/calls"
case " $* " in
  *" -s "*)
    for package; do
      case "$package" in -*|install) continue ;; esac
      echo "Inst $package (1.0 Debian:12/stable [amd64])"
      awk -v p="$package" '$1 == p { print "Remv " $2 " [1.0]" }' "$OSTREL_STANDIN/removes"
    done ;;
esac
exit 0
SH
cat >"$work/bin/cmake" <<'SH'
#!/bin/sh
echo "cmake $*" >>"$OSTREL_STANDIN/calls"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# The comma locale is there already.
printf '#!/bin/sh\necho de_DE.utf8\n' >"$work/bin/locale"
chmod +x "$work/bin/"*

# The lists as setup.sh names them.
# shellcheck disable=SC1090
eval "$(sed -n '/^OSTREL_BUILD_PACKAGES=(/,/^)/p; /^OSTREL_TEST_PACKAGES=(/,/^)/p' "$root/scripts/setup.sh")"
build_packages="${OSTREL_BUILD_PACKAGES[*]}"
test_packages="${OSTREL_TEST_PACKAGES[*]}"

# run_setup MODE [VAR=VALUE...]: runs the command's set-up as run.sh and
# test.sh do; its output in $output, its status in $status.
run_setup() {
  local mode="$1"
  shift
  : >"$work/calls"
  output="$(env -u OSTREL_TEST_AUDIO_SERVER PATH="$work/bin:$PATH" OSTREL_STANDIN="$work" OSTREL_SETUP="$mode" \
    OSTREL_BUILD="$work/build" "$@" \
    bash -c 'source "$1/scripts/setup.sh"' _ "$root" 2>&1)"
  status=$?
}

# The packages the last run asked apt-get to install for real, one a line.
installed_for_real() {
  grep -v -- ' -s ' "$work/calls" | sed -n 's/^apt-get .*install -y -qq --no-install-recommends //p' | tr ' ' '\n' |
    sed '/^$/d' | sort
}

lines() { printf '%s\n' "$@" | tr ' ' '\n' | sed '/^$/d' | sort; }

# machine NAME PACKAGES...: the machine has these packages and no plan of
# apt-get removes anything.
machine() {
  machine_name="$1"
  shift
  lines "$@" >"$work/installed"
  : >"$work/removes"
}

# A machine with everything: neither command asks apt-get anything.
for audio in "pulseaudio pulseaudio-utils" "pipewire pipewire-pulse wireplumber pulseaudio-utils"; do
  machine "a machine with every package and $audio" $build_packages $test_packages libgtest-dev $audio
  for mode in run test; do
    run_setup "$mode"
    [ "$status" -eq 0 ] || fail "$mode on $machine_name: exited $status: $output"
    ! grep -q '^apt-get' "$work/calls" || fail "$mode on $machine_name asked apt-get: $(cat "$work/calls")"
    grep -q '^cmake .*-DOSTREL_BUILD_TESTS=ON' "$work/calls" || fail "$mode on $machine_name did not build the tests"
  done
done

# A PipeWire desktop with none of the app's packages: the run command asks
# for exactly what building and running needs; the test command adds the
# tests' packages and PipeWire's PulseAudio tools, never PulseAudio itself.
machine "a PipeWire desktop" pipewire pipewire-pulse wireplumber pipewire-alsa
run_setup run
[ "$status" -eq 0 ] || fail "run on $machine_name: exited $status: $output"
[ "$(installed_for_real)" = "$(lines $build_packages)" ] ||
  fail "run on $machine_name installed: $(installed_for_real | tr '\n' ' ')"
grep -q '^cmake .*-DOSTREL_BUILD_TESTS=OFF' "$work/calls" || fail "run on $machine_name built the tests"
run_setup test
[ "$status" -eq 0 ] || fail "test on $machine_name: exited $status: $output"
[ "$(installed_for_real)" = "$(lines $build_packages $test_packages pulseaudio-utils)" ] ||
  fail "test on $machine_name installed: $(installed_for_real | tr '\n' ' ')"

# Asked for PulseAudio there, the test command would swap the sound system:
# it installs nothing, names the package that would do it, and builds
# nothing. The run command on the same machine is not held up.
echo "pulseaudio pipewire-pulse" >"$work/removes"
run_setup test OSTREL_TEST_AUDIO_SERVER=pulseaudio
[ "$status" -ne 0 ] || fail "test with PulseAudio on $machine_name exited 0"
[ -z "$(installed_for_real)" ] || fail "test with PulseAudio on $machine_name installed: $(installed_for_real | tr '\n' ' ')"
! grep -q '^cmake' "$work/calls" || fail "test with PulseAudio on $machine_name went on to build"
case "$output" in *"pulseaudio would remove pipewire-pulse"*) ;;
  *) fail "test with PulseAudio on $machine_name did not name what removes what: $output" ;;
esac
run_setup run
[ "$status" -eq 0 ] || fail "run on $machine_name with PulseAudio planned to remove: exited $status: $output"

# Where no sound system is installed the tests' server is PulseAudio.
machine "a machine without sound"
run_setup test
installed_for_real | grep -qx pulseaudio || fail "test on $machine_name did not install pulseaudio"
! installed_for_real | grep -q pipewire || fail "test on $machine_name installed a part of PipeWire"

if [ "$failures" -gt 0 ]; then
  echo "$failures of the checks failed"
  exit 1
fi
echo "every check held"
