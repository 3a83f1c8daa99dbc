#!/usr/bin/env bash
# Installs what is missing, builds Velk (release) into build-release/ and starts it. The folder is
# its own, so the hand build's build/ (a development build with tests) keeps its type and options
# whichever of the two ran first.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF
cmake --build build-release --parallel "$(nproc)"
exec ./build-release/velk "$@"
