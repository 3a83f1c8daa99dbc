#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang into build-fuzz/ and runs each one for the
# given number of seconds (default 60), starting from its seeds. New inputs found go to
# build-fuzz/corpus/<name>/, crashes to build-fuzz/artifacts/. Exits non-zero when any target
# reports a crash, leak, sanitizer error or time-out. Without clang it says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; the fuzz targets need it, skipping"
  exit 0
fi

build=build-fuzz
# Unity batches: the library of parsers compiles several times faster; unused code is dropped at link.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELK_FUZZ=ON \
  -DVELK_UNITY=ON -DVELK_WERROR="${VELK_WERROR:-OFF}" >/dev/null
cmake --build "$build" --parallel "${VELK_FUZZ_JOBS:-$(nproc)}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# One target per core at a time: each fuzzer runs on a single thread.
jobs="${VELK_FUZZ_JOBS:-$(nproc)}"
run_target() {
  local name="$1" corpus="$build/corpus/$1" limit="$limit"
  mkdir -p "$corpus" "$build/artifacts"
  # A slow parser (a whole HTML tree or document per input) names a smaller fixed run in its folder's
  # ci_runs, so the fixed CI run stays within minutes on two cores.
  if [ -n "${VELK_FUZZ_RUNS:-}" ] && [ -f "tests/fuzz/$name/ci_runs" ]; then
    local own
    own="$(tr -dc 0-9 < "tests/fuzz/$name/ci_runs")"
    if [ -n "$own" ] && [ "$own" -lt "$VELK_FUZZ_RUNS" ]; then limit="-runs=$own -seed=1 -max_total_time=$max_seconds"; fi
  fi
  # A target's folder may hold a dictionary of the tokens its format is made of (tags, keywords).
  local dict=""
  if [ -f "tests/fuzz/$name/dict" ]; then dict="-dict=tests/fuzz/$name/dict"; fi
  # The first folder collects what the run finds; the seeds in the repository are only read.
  if "$build/fuzz/fuzz_$name" $limit $dict -max_len=4096 -timeout=30 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$corpus" "tests/fuzz/$name/seeds" >"$build/fuzz/$name.log" 2>&1; then
    echo "== fuzz_$name ($limit): $(grep -E '^stat::number_of_executed_units' "$build/fuzz/$name.log" | awk '{print $2}') runs"
  else
    echo "== fuzz_$name FAILED"
    tail -n 60 "$build/fuzz/$name.log"
    touch "$build/fuzz/$name.failed"
  fi
}
# VELK_FUZZ_RUNS=N runs a fixed number of inputs from a fixed seed instead: the same outcome on
# every run of a commit, which is what CI wants.
# VELK_FUZZ_MAX_SECONDS (default 120) bounds each target's fixed run as well.
max_seconds="${VELK_FUZZ_MAX_SECONDS:-120}"
if [ -n "${VELK_FUZZ_RUNS:-}" ]; then
  limit="-runs=$VELK_FUZZ_RUNS -seed=1 -max_total_time=$max_seconds"
else
  limit="-max_total_time=$seconds"
fi
export -f run_target
export build seconds limit max_seconds
rm -f "$build"/fuzz/*.failed
grep -v '^$' "$build/fuzz/targets.txt" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {}
failed=()
for marker in "$build"/fuzz/*.failed; do
  [ -e "$marker" ] && failed+=("$(basename "$marker" .failed)")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: every target ran ($limit) without a report"
