#!/usr/bin/env bash
# Installs every Debian package Velk needs to build, test and take screenshots.
# Skips what is already there; uses sudo only when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git lld clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-translations-l10n
  qt6-svg-dev qt6-connectivity-dev qt6-positioning-dev qt6-multimedia-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  libssl-dev zlib1g-dev libgumbo-dev libmd4c-dev libqrencode-dev libzxing-dev
  libgtest-dev libgmock-dev
  python3
  dbus dbus-x11 gnome-keyring xvfb xauth
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere (with npm bundled); only ask Debian for it when absent.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi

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

# The icon set: Material Symbols outlined SVGs (Apache-2.0) from npm, kept in .deps/ (git-ignored).
# The build copies the ones Velk uses; without the set the build still succeeds and icons stay blank.
icons_package="@material-symbols/svg-400@0.48.2"
repo_root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -d "$repo_root/.deps/node_modules/@material-symbols/svg-400/outlined" ]; then
  echo "Icon set present."
else
  echo "Installing the icon set into .deps/"
  mkdir -p "$repo_root/.deps"
  if ! npm install --no-save --no-audit --no-fund --prefix "$repo_root/.deps" "$icons_package"; then
    echo "warning: could not install $icons_package; icons will be blank" >&2
  fi
fi
