#!/bin/sh
# Runs a test program on a private session bus with an unlocked keyring of its own, so the tests
# that reach the system keyring run under a plain `ctest` and never touch the user's own keyring.
exec dbus-run-session -- sh -c '
  echo -n velk-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' velk-keyring "$@"
