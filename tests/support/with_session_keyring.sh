#!/bin/sh
# Runs a test program on a private session bus with an unlocked keyring of its own, so the tests
# that reach the system keyring run under a plain `ctest` and never touch the user's own keyring:
# the keyring, the home and the runtime folder live in a temporary folder removed afterwards.
set -u
private=$(mktemp -d "${TMPDIR:-/tmp}/velk-keyring.XXXXXX") || exit 1
trap 'rm -rf "$private"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$private/home" "$private/data" "$private/config" "$private/cache" "$private/runtime"
chmod 700 "$private/runtime"
export HOME="$private/home" XDG_DATA_HOME="$private/data" XDG_CONFIG_HOME="$private/config" \
  XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/runtime"
dbus-run-session -- sh -c '
  echo -n velk-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' velk-keyring "$@"
