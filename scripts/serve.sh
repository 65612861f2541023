#!/usr/bin/env bash
# The main job: builds the library and the example programs (no tests) and
# serves them under lighttpd on 127.0.0.1, printing the address of each
# program. Ctrl-C stops the server. On a fresh Debian machine, run as root:
# it installs what it needs first.
#   BUILD_DIR  build tree (default: build)
#   PORT       port to listen on (default: a free one)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}" lighttpd
build_tree calvane_examples
args=(--build-dir "$BUILD_DIR")
[ -n "${PORT:-}" ] && args+=(--port "$PORT")
exec python3 tests/integration/serve.py "${args[@]}"
