#!/bin/sh
# Configures build-fuzz: clang with AddressSanitizer and UndefinedBehaviorSanitizer (every
# report fatal) over the document, engine and canvas libraries, their tests and the
# libFuzzer targets. The sanitizer test run and the fuzz run share this one build.
set -eu
cd "$(dirname "$0")/.."
# Line tables are enough for the sanitizers' reports, and cost far less to build than full
# debug information.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZUV_BUILD_APP=OFF -DZUV_BUILD_CANVAS=ON \
  -DZUV_BUILD_TESTS=ON -DZUV_BUILD_BENCH=OFF -DZUV_BUILD_FUZZ=ON >/dev/null
