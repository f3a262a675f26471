#!/usr/bin/env bash
# Builds a level fuzz target (FUZZ_TARGET: fuzz_level, the game's level
# reader, by default; fuzz_level_check, the level checker) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into its own build folder
# (incrementally), then runs it for a fixed number of inputs on the committed
# seed corpus.
#   run_fuzz.sh [build folder] [extra libFuzzer options...]
# FUZZ_RUNS sets the number of inputs (20000 by default).
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$src/build/fuzz}"
shift || true
runs="${FUZZ_RUNS:-20000}"
target="${FUZZ_TARGET:-fuzz_level}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$out/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGAME_FUZZING=ON \
    -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
fi
cmake --build "$out" --target "$target" -j"${FUZZ_JOBS:-2}" >/dev/null

# New inputs go to a scratch folder (the first one named): the committed
# corpus is only read.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
"$out/bin/$target" -runs="$runs" -seed="${FUZZ_SEED:-1}" -max_len=4096 -timeout=10 \
  -dict="$src/tests/fuzz/level.dict" "$@" "$scratch" "$src/tests/fuzz/corpus"
