#!/usr/bin/env bash
# Bounded fuzzing: builds the libFuzzer targets with clang++, makes their seed corpora and runs
# each for a fixed time. Fails on any crash, sanitizer report, timeout or out-of-memory.
#   .ci/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/ci-fuzz

# The corpus script needs python3; clang++ brings libFuzzer and the sanitizers.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
command -v python3 >/dev/null 2>&1 || need+=(python3)
if [ "${#need[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"

corpus="$build/corpus"
rm -rf "$corpus" "$build/found" "$build/artifacts"
mkdir -p "$build/artifacts"
python3 fuzz/make_corpus.py "$corpus" --tarnwick "$build/tarnwick"

# Any input that ever found a fault is a seed too, so each run starts by replaying them.
for target in bitmap convert preview prepare; do
  if [ -d "fuzz/regressions/$target" ]; then
    cp fuzz/regressions/"$target"/* "$corpus/$target/" 2>/dev/null || true
  fi
done

# Longest inputs worth trying: a 640x480 8-bit bitmap with its palette (plus an option text for
# the conversion); the largest .lgo files and the 127201-byte dumps for the preview; for the
# prepare path, pictures of any format small enough to be decoded many times a second.
declare -A max_len=([bitmap]=400000 [convert]=400000 [preview]=200000 [prepare]=100000)

# A small quarantine keeps the resident size a measure of what the code itself holds.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:quarantine_size_mb=16
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for target in bitmap convert preview prepare; do
  found="$build/found/$target"
  mkdir -p "$found"
  log="$build/fuzz-$target.log"
  echo "== fuzzing $target for ${seconds}s"
  # libFuzzer ends with a nonzero status on a crash, sanitizer report, timeout or OOM.
  if "$build/fuzz/tarnwick_fuzz_$target" -max_total_time="$seconds" -timeout=2 \
      -rss_limit_mb=256 -max_len="${max_len[$target]}" -dict="fuzz/$target.dict" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$found" "$corpus/$target" >"$log" 2>&1; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$log" || true
  else
    failed=1
    echo "fuzzing $target FAILED; the input is in $build/artifacts (keep it in fuzz/regressions/$target):"
    tail -n 60 "$log"
  fi
done
exit "$failed"
