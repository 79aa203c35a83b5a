#!/usr/bin/env bash
# Runs scripts/setup as an ordinary user whose sudo is a recording stub early
# on PATH, as is every other command that would change the machine (apt-get,
# systemctl): nothing is installed or removed. For the cases with missing
# packages a stub dpkg-query reports every package as not installed.
#
# usage: setup_test.sh <source dir> <whisper.cpp source dir> <case>
#   installed     all present, `setup`:      sudo is never asked
#   run-missing   all missing, `setup run`:  apt-get through sudo, for building and running only
#   test-missing  all missing, `setup`:      apt-get through sudo, the test toolchain included
# Exits 77 (skipped) unless run as root with useradd and runuser at hand.
set -euo pipefail
source_dir=$1 whisper_dir=$2 case=$3

case $case in
  installed)    setup_args=()    dpkg_stub=no  asked=""                         not_asked="" ;;
  run-missing)  setup_args=(run) dpkg_stub=yes asked="cmake qt6-webengine-dev ffmpeg librsvg2-bin" \
                not_asked="pulseaudio pulseaudio-utils nginx-light libgtest-dev clang xvfb openbox espeak-ng" ;;
  test-missing) setup_args=()    dpkg_stub=yes asked="cmake ffmpeg pulseaudio nginx-light libgtest-dev xvfb" \
                not_asked="" ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac

if ((EUID != 0)) || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: adding a user needs root, useradd and runuser"
  exit 77
fi

work=$(mktemp -d)
user=qvsetup$$
cleanup() {
  userdel "$user" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
chmod 755 "$work"

# What setup reads: itself, the patches, and a whisper.cpp tree that already
# holds them, so that it fetches nothing.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/third_party" "$tree/.deps/whisper.cpp"
cp "$source_dir/scripts/setup" "$tree/scripts/"
cp -r "$source_dir/third_party/patches" "$tree/third_party/"
cp "$whisper_dir/CMakeLists.txt" "$whisper_dir/.quorvel-patches" "$tree/.deps/whisper.cpp/"

records=$work/records
mkdir "$records" && chown "$user" "$records"
stubs=$work/stubs
mkdir "$stubs"
stub() {
  printf '#!/bin/sh\n%s\n' "$2" > "$stubs/$1"
  chmod 755 "$stubs/$1"
}
stub sudo "echo \"\$*\" >> $records/sudo"
stub apt-get "echo \"apt-get \$*\" >> $records/direct"
stub systemctl "echo \"systemctl \$*\" >> $records/direct"
[ "$dpkg_stub" = no ] || stub dpkg-query "printf 'deinstall ok config-files'"

status=0
runuser -u "$user" -- env PATH="$stubs:/usr/local/bin:/usr/bin:/bin" \
  bash "$tree/scripts/setup" "${setup_args[@]}" > "$work/output" 2>&1 || status=$?

failures=()
fail() { failures+=("$1"); }
asked_of_sudo() { cat "$records/sudo" 2>/dev/null || true; }
# What apt-get was asked to install, through sudo or not.
install_line=$(cat "$records/sudo" "$records/direct" 2>/dev/null | grep 'apt-get install ' || true)

((status == 0)) || fail "setup exited with $status"
[ ! -s "$records/direct" ] || fail "ran without sudo: $(tr '\n' ';' < "$records/direct")"
if [ -z "$asked" ]; then
  [ -z "$(asked_of_sudo)" ] || fail "asked sudo with nothing missing: $(asked_of_sudo | tr '\n' ';')"
  ! grep -q installing "$work/output" || fail "said it installs something with nothing missing"
else
  asked_of_sudo | grep -q ' apt-get update' || fail "apt-get update was not asked of sudo"
  asked_of_sudo | grep -q ' apt-get install ' || fail "apt-get install was not asked of sudo"
  grep -q 'sudo' "$work/output" || fail "did not say that it asks sudo"
fi
for p in $asked; do
  [[ " $install_line " == *" $p "* ]] || fail "$p was not asked for"
  grep -qE "installing( [^ ]+)* $p( |$)" "$work/output" || fail "did not say that it installs $p"
done
for p in $not_asked; do
  [[ " $install_line " != *" $p "* ]] || fail "$p was asked for, though only the tests need it"
done
if [[ " $install_line " == *" nginx-light "* ]]; then
  asked_of_sudo | grep -q '^systemctl disable --now nginx$' || fail "nginx's service was not disabled through sudo"
fi

if ((${#failures[@]})); then
  printf 'FAIL: %s\n' "${failures[@]}"
  echo "--- setup's output"; cat "$work/output"
  echo "--- asked of sudo"; asked_of_sudo
  exit 1
fi
echo "--- setup's output"; cat "$work/output"
echo "passed: $case"
