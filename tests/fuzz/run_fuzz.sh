#!/usr/bin/env bash
# Runs one fuzz target of the sanitized build for a fixed number of inputs
# on its committed seed corpus (tests/sanitize/build.sh builds it).
#   run_fuzz.sh <build folder> <target> <corpus folder> [libFuzzer options...]
# FUZZ_RUNS sets the number of inputs (20000 by default), FUZZ_SEED the
# seed (1); FUZZ_SECONDS, if set, runs for that long instead.
set -euo pipefail
out="$1"
target="$2"
corpus="$3"
shift 3

limit=(-runs="${FUZZ_RUNS:-20000}")
[ -n "${FUZZ_SECONDS:-}" ] && limit=(-max_total_time="$FUZZ_SECONDS")

# An input taking over a minute is a hang (the engine's B3D loader looped
# forever); shorter limits fire on a busy machine's stalls.
# New inputs go to a scratch folder (the first one named): the committed
# corpus is only read.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(dirname "$0")/../sanitize/lsan.supp:print_suppressions=0}"
mkdir -p "$out/fuzz-artifacts"
"$out/bin/$target" "${limit[@]}" -seed="${FUZZ_SEED:-1}" -max_len=4096 -timeout=60 \
  -artifact_prefix="$out/fuzz-artifacts/" -print_final_stats=1 "$@" "$scratch" "$corpus"
