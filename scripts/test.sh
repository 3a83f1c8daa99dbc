#!/usr/bin/env bash
# Installs what is missing, builds Velk with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-test/ and runs every test, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Every C++ file is formatted as .clang-format says.
./scripts/check_format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELK_SANITIZE=ON -DVELK_BUILD_TESTS=ON -DVELK_UNITY=ON \
  -DVELK_SHARED_APP_LIBS=ON -DVELK_WERROR=ON
cmake --build build-test --parallel "$(nproc)"
# The unity batches above can hide a missing include: parse every source file on its own too.
python3 scripts/check_standalone.py build-test --jobs "$(nproc)"
# The programs that test the keyring get a private bus and keyring of their own from CTest
# (tests/support/with_session_keyring.sh); the rest share one bus with an unlocked keyring, as a
# desktop session has.
# The shared keyring lives in a temporary folder, never in the user's own keyring folder.
keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/velk-keyring.XXXXXX")
trap 'rm -rf "$keyring_home"' EXIT
mkdir -m 700 "$keyring_home/runtime"
KEYRING_HOME="$keyring_home" dbus-run-session -- bash -c '
  echo -n velk-test | HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" XDG_RUNTIME_DIR="$KEYRING_HOME/runtime" \
    gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  ctest --test-dir build-test --output-on-failure --parallel 2 --timeout 900
'
# A short, repeatable run of every fuzz target from its seeds (when clang is there: 50,000 inputs
# from a fixed seed); scripts/fuzz.sh runs longer, from random seeds.
VELK_FUZZ_RUNS=50000 VELK_WERROR=ON ./scripts/fuzz.sh
