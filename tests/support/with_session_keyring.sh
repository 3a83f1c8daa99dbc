#!/bin/sh
# Runs a test program on a private session bus with an unlocked keyring of its own, so the tests
# that reach the system keyring run under a plain `ctest` and never touch the user's own keyring:
# the keyring, the home and the runtime folder live in a temporary folder removed afterwards.
#
# Only the program writes to the caller's output. The bus and the keyring daemon (and anything the
# bus starts on demand) write to a log in the private folder, so none of them can hold the caller's
# pipe open once the program ends: CTest waits for that pipe to close.
set -u
private=$(mktemp -d "${TMPDIR:-/tmp}/velk-keyring.XXXXXX") || exit 1
trap 'rm -rf "$private"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$private/home" "$private/data" "$private/config" "$private/cache" "$private/runtime"
chmod 700 "$private/runtime"
export HOME="$private/home" XDG_DATA_HOME="$private/data" XDG_CONFIG_HOME="$private/config" \
  XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/runtime"
log="$private/bus.log"
# fd 3 and 4 carry the caller's output to the program only.
dbus-run-session -- sh -c '
  # The daemon starts in the background; wait (a few seconds at most) until it answers on the bus,
  # so the program never asks the bus to start a second one.
  echo -n velk-test | timeout 20 gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 3>&- 4>&-
  tries=0
  until dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -ge 50 ] && break
    sleep 0.1
  done
  keyring=$(dbus-send --session --print-reply --reply-timeout=1000 --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
    | sed -n "s/.*uint32 \([0-9]*\).*/\1/p")
  "$@" 1>&3 2>&4 3>&- 4>&-
  status=$?
  # The daemon outlives its bus on some machines: end it with the program.
  [ -n "$keyring" ] && kill "$keyring" 2>/dev/null
  exit $status' velk-keyring "$@" 3>&1 4>&2 >"$log" 2>&1 </dev/null
status=$?
if [ "$status" -ne 0 ] && [ -s "$log" ]; then
  echo "--- session bus and keyring log ---" >&2
  cat "$log" >&2
fi
exit $status
