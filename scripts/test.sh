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
  python3-selenium fonts-liberation curl postgresql)

if [ "$(id -u)" -eq 0 ]; then
  install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
else
  install_packages "${BUILD_PACKAGES[@]}"
  warn_missing "${TEST_PACKAGES[@]}"
fi
build_tree
export CI=${CI:-}
log "running the tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
