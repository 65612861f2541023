#!/usr/bin/env bash
# Builds the fuzz targets in their own tree and runs each for a while.
#   fuzz/run.sh [SECONDS] [TARGET...]   (default 240 s; all targets)
#   BUILD_DIR  the fuzz build tree (default: build-fuzz)
#   FUZZ_ARGS  further libFuzzer options, e.g. "-max_len=65536"
# The growing corpus and any crash inputs stay in the build tree
# (work/<target>/, artifacts/<target>/); the seeds in fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${1:-240}
shift || true
TARGETS=("$@")
# Every target has its seed corpus in fuzz/corpus/<target>/.
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=($(ls fuzz/corpus))

cmake -S . -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link" \
  -DCALVANE_BUILD_FUZZ=ON -DCALVANE_BUILD_TESTS=OFF -DCALVANE_BUILD_EXAMPLES=OFF >/dev/null
make -C "$BUILD_DIR" -j"$(nproc)" "${TARGETS[@]/#/fuzz_}"

for t in "${TARGETS[@]}"; do
  mkdir -p "$BUILD_DIR/work/$t" "$BUILD_DIR/artifacts/$t"
  # shellcheck disable=SC2206  # options split at blanks on purpose
  extra=(${FUZZ_ARGS:-})
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  echo "== fuzz_$t for ${SECONDS_EACH}s"
  "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$t/" "${dict[@]}" "${extra[@]}" \
    "$BUILD_DIR/work/$t" "fuzz/corpus/$t"
done
