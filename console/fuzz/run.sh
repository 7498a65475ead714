#!/usr/bin/env bash
# Builds the console fuzzers with clang (ASan and UBSan on) and runs both at
# once for SECONDS seconds each. Corpora and logs stay in the build folder.
#   console/fuzz/run.sh [SECONDS]      (default 60; BUILD_DIR overrides the folder)
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
fuzzers=(fuzz_image_kind fuzz_line_assembler)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVELMORAN_FUZZ=ON \
  -DBUILD_TESTING=OFF -DVELMORAN_BENCH=OFF -DVELMORAN_BUILD_UI=OFF >/dev/null
ninja -C "$build" -j2 "${fuzzers[@]}"

# A few real Windows images make a head start for the classifier.
mkdir -p "$build/corpus/fuzz_image_kind" "$build/corpus/fuzz_line_assembler"
cp -n /usr/share/wine/fonts/*.fon "$build/corpus/fuzz_image_kind/" 2>/dev/null || true

pids=()
for f in "${fuzzers[@]}"; do
  "$build/console/$f" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$f-" "$build/corpus/$f" >"$build/$f.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!fuzzers[@]}"; do
  f=${fuzzers[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$f.log" | grep -o '[0-9]*$' || echo "?")
  echo "$f: $result, $runs executions in ${seconds}s (log: $build/$f.log)"
done
exit $status
