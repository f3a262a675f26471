#!/usr/bin/env bash
# Builds sanitized test programs with clang into a folder of their own
# (configured once, then incrementally):
#   build.sh address <folder>  AddressSanitizer and UndefinedBehaviorSanitizer
#                              (no recovery), with libFuzzer's instrumentation:
#                              the unit, game and demo test programs and the
#                              fuzz targets
#   build.sh thread <folder>   ThreadSanitizer: the demo's test program
# Only the programs named are built, with what they link: the windowed back
# end's library too, whose display-free parts the unit tests use.
# ccache is used when CCACHE_DIR is set and ccache is there.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
kind="$1"
out="$2"
case "$kind" in
  address)
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
    link="-fsanitize=address,undefined"
    extra=(-DGAME_FUZZING=ON)
    targets=(unit_tests game_tests showreel_tests fuzz_level fuzz_level_check fuzz_bitmap fuzz_save fuzz_sapi_text fuzz_model)
    ;;
  thread)
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    link="-fsanitize=thread"
    extra=()
    targets=(showreel_tests)
    ;;
  *)
    echo "usage: $0 address|thread <folder>" >&2
    exit 2
    ;;
esac

if [ ! -f "$out/CMakeCache.txt" ]; then
  launcher=()
  if [ -n "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang-14 CXX=clang++-14 cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="-O1 $flags" -DCMAKE_CXX_FLAGS="-O1 $flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" "${launcher[@]}" "${extra[@]}" >/dev/null
fi
cmake --build "$out" --target "${targets[@]}" -j"${SANITIZE_JOBS:-$(nproc)}"
