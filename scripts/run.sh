#!/usr/bin/env bash
# Installs what is missing, builds Velk (release) into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF
cmake --build build --parallel "$(nproc)"
exec ./build/velk "$@"
