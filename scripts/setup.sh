#!/usr/bin/env bash
# Installs every Debian package Velk needs to build, test and take screenshots.
# Skips what is already there; uses sudo only when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git lld clang clang-format libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev qt6-translations-l10n
  qt6-svg-dev qt6-connectivity-dev qt6-positioning-dev qt6-multimedia-dev
  qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev
  libssl-dev zlib1g-dev libgumbo-dev libmd4c-dev libqrencode-dev libzxing-dev
  libgtest-dev libgmock-dev
  python3 tzdata
  dbus dbus-x11 gnome-keyring xvfb xauth
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These packages are missing and sudo is not available; install them as root: ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All packages present."
fi

# The QR picker offers WebP and TIFF pictures: without the image-format plugins they would open as
# "not a picture", so a missing plugin fails the set-up instead of the first scan.
plugin_dir="$(dpkg -L qt6-image-formats-plugins 2>/dev/null | grep -m1 '/imageformats$' || true)"
for format in webp tiff; do
  if [ -z "$plugin_dir" ] || [ ! -e "$plugin_dir/libq${format}.so" ]; then
    echo "The Qt image-format plugin for ${format} is missing (package qt6-image-formats-plugins)" >&2
    exit 1
  fi
done
echo "Picture plugins present."
