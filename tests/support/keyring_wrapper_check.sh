#!/bin/sh
# The keyring wrapper gives its program a keyring of its own: it unlocks one in a private folder,
# leaves the caller's home as it was and removes the folder after.
set -eu
wrapper="$(dirname "$0")/with_session_keyring.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/velk-user-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
seen="$home/seen"
HOME="$home" XDG_DATA_HOME="$home/.local/share" "$wrapper" sh -c '
  echo "$HOME" > "$1"
  # The unlocked keyring answers on the private bus.
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Service string:Collections >/dev/null
  test -n "$(ls -A "$XDG_DATA_HOME/keyrings" 2>/dev/null)"' check "$seen"
private_home=$(cat "$seen")
case "$private_home" in
  "$home"*) echo "the program ran in the user's home: $private_home"; exit 1 ;;
esac
if [ -e "$private_home" ]; then
  echo "the private folder was left behind: $private_home"
  exit 1
fi
if [ -n "$(ls -A "$home/.local/share/keyrings" 2>/dev/null)" ] || [ -e "$home/.local" ]; then
  echo "the user's keyring folder was written"
  exit 1
fi
echo "user home untouched"
