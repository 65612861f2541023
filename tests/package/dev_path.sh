#!/usr/bin/env bash
# The developer path: configuring without GoogleTest leaves the tests out
# with a warning instead of failing, and the target that scripts/serve.sh
# builds (calvane_examples) builds no test program.
#   bash tests/package/dev_path.sh [source-dir]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "${1:-$here/../..}" && pwd)
work=$(mktemp -d /tmp/calvane-devpath.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "dev_path: $*" >&2; exit 1; }

echo "== configure without GoogleTest"
out=$(cmake -S "$src" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) ||
    fail "configuring without GoogleTest failed: $out"
grep -q "GoogleTest was not found, so the tests are not built" <<<"$out" || fail "no warning: $out"
[ ! -e "$work/no-gtest/tests" ] || fail "the tests were configured all the same"

echo "== what serve.sh builds"
grep -q '^build_tree calvane_examples$' "$src/scripts/serve.sh" || fail "serve.sh builds more than the examples"
cmake -S "$src" -B "$work/full" >/dev/null
# The target's dependencies, all the way down, from CMake's own graph.
echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >"$work/full/CMakeGraphVizOptions.cmake"
(cd "$work/full" && cmake --graphviz="$work/deps.dot" . >/dev/null)
deps=$(grep -o 'label = "[^"]*"' "$work/deps.dot.calvane_examples")
grep -q 'label = "hello"' <<<"$deps" || fail "calvane_examples does not build the examples: $deps"
grep -q 'label = "test_' "$work/deps.dot" || fail "the graph holds no test programs to compare with"
if grep -Eq 'label = "(test_|GTest)' <<<"$deps"; then
    fail "calvane_examples builds tests: $(grep -E 'test_|GTest' <<<"$deps")"
fi
echo "dev_path: ok"
