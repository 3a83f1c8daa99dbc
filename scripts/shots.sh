#!/usr/bin/env bash
# Renders screens for a person to look at (light, dark, right to left) into a folder:
#   ./scripts/shots.sh [build folder, default build] [output folder, default /tmp/velk-shots]
# The generators live in tests/shots/; they assert nothing and are not part of CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-/tmp/velk-shots}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DVELK_BUILD_TESTS=ON
cmake --build "$build" --target velk_shots
mkdir -p "$out"
VELK_SHOTS_DIR="$(realpath "$out")" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/tests/velk_shots"
echo "Pictures in $out"
