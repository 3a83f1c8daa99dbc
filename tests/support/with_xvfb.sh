#!/bin/sh
# Runs a test program on an X server of its own, so the tests of the X clipboard run under a plain
# `ctest` whatever display the caller has: Xvfb picks a free display and says which once it takes
# connections, Qt runs on it too, and the server ends with the program.
# Exits 77 (CTest's skip) where Xvfb is not installed.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: the X tests are skipped" >&2
  exit 77
fi
private=$(mktemp -d "${TMPDIR:-/tmp}/velk-xvfb.XXXXXX") || exit 1
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$private"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$private/display" >"$private/xvfb.log" 2>&1 </dev/null &
server=$!
# The number comes once the server is ready; give up after about twenty seconds or when it died.
tries=0
until [ -s "$private/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "--- Xvfb did not start ---" >&2
    cat "$private/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$private/display")" QT_QPA_PLATFORM=xcb "$@"
