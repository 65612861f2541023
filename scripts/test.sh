#!/usr/bin/env bash
# Builds the library, its examples and tests, and runs every test: the unit
# tests and the integration tests under real web servers and a real browser.
# On a fresh Debian machine, run as root: it installs what it needs first.
#   BUILD_DIR  build tree (default: build)
#   CI=true    a missing web server or browser fails instead of skipping
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

TEST_PACKAGES=(lighttpd nginx fcgiwrap apache2 chromium chromium-driver
  python3-selenium fonts-liberation curl postgresql locales spawn-fcgi apache2-utils)
# The sanitizer builds (and the template corpus replay) need clang and its
# runtimes.
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)

if [ "$(id -u)" -eq 0 ]; then
  install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
else
  install_packages "${BUILD_PACKAGES[@]}"
  warn_missing "${TEST_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
fi
build_tree
export CI=${CI:-}
log "running the tests"
# --no-tests=error: a tree configured without its tests (no GoogleTest) fails.
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)"

# The unit tests (corpus replays included) again, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under
# ThreadSanitizer; a report ends the test that made it with a failure.
# Only the library and the unit tests are built: the example programs and
# the tests that run them stay with the main run above.
SANITIZERS=${SANITIZERS:-asan tsan}
if [ -n "$SANITIZERS" ]; then
  if command -v clang++ >/dev/null; then
    for s in $SANITIZERS; do sanitizer_run "$s"; done
  elif [ "$CI" = true ]; then
    log "clang++ is missing: the sanitizer runs cannot be built"
    exit 1
  else
    log "clang++ is missing: the sanitizer runs are skipped"
  fi
fi
