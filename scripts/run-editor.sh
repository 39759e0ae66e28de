#!/bin/sh
# Installs what is missing, builds the editor and starts it. Arguments go to zuv-create.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_BENCH=OFF
cmake --build build --target zuv-create
exec ./build/src/app/zuv-create "$@"
