# shellcheck shell=bash
# Shared by test.sh and serve.sh (sourced, not run): installing Debian
# packages and building the tree.

# Where the build goes; relative paths are taken from the source root.
BUILD_DIR=${BUILD_DIR:-build}

log() { printf '==> %s\n' "$*" >&2; }

# The packages of the given names that are not installed.
missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Installs whichever of the given packages are missing (root only). Service
# start-up is suppressed while apt runs: a web server package would otherwise
# start its system instance on port 80, which nothing here uses.
install_packages() {
  local -a missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    log "missing packages: ${missing[*]}"
    log "run this script as root (or with sudo) to install them"
    return 1
  fi
  log "installing: ${missing[*]}"
  local policy=/usr/sbin/policy-rc.d own_policy=0 rc=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    own_policy=1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Another install may hold the package lock (parallel jobs on one
  # machine): wait for it instead of failing.
  local -a wait_lock=(-o DPkg::Lock::Timeout=900)
  apt-get "${wait_lock[@]}" update -qq || rc=$?
  if [ "$rc" -eq 0 ]; then
    apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || rc=$?
  fi
  if [ "$own_policy" = 1 ]; then rm -f "$policy"; fi
  stop_system_servers
  return "$rc"
}

# Tells which of the given packages are missing; for a user who cannot
# install them, whose tests are then skipped.
warn_missing() {
  local -a missing
  mapfile -t missing < <(missing_packages "$@")
  if [ "${#missing[@]}" -gt 0 ]; then
    log "not installed, their tests will be skipped (run as root to install): ${missing[*]}"
  fi
}

# Stops the system instances of the web servers if something started them
# (a machine without policy-rc.d support, or an earlier install). The tests
# start their own servers on free ports and never need these.
stop_system_servers() {
  local svc
  for svc in nginx apache2 lighttpd; do
    if [ -x "/etc/init.d/$svc" ] && service "$svc" status >/dev/null 2>&1; then
      log "stopping the system's $svc service"
      service "$svc" stop >/dev/null 2>&1 || true
    fi
  done
}

# Configures the tree in $BUILD_DIR and builds the given targets, or all of
# it when none are given.
build_tree() {
  log "building ${*:-everything} in $BUILD_DIR"
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  local -a targets=()
  [ "$#" -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}

# Builds the library and its unit tests with clang under one sanitizer set
# ("asan": AddressSanitizer and UndefinedBehaviorSanitizer; "tsan":
# ThreadSanitizer) in $BUILD_DIR-<name> and runs the unit tests there.
sanitizer_run() {
  local name=$1 flags dir="$BUILD_DIR-$1"
  case "$name" in
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=all" ;;
    tsan) flags="-fsanitize=thread" ;;
    *) log "unknown sanitizer run: $name"; return 1 ;;
  esac
  log "building the unit tests with $name in $dir"
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" -DCALVANE_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)"
  log "running the unit tests under $name"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1} \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -L unit -E '^EchoExample\.'
}

# What building the library, its tests and its examples needs.
# shellcheck disable=SC2034  # used by the scripts that source this file
BUILD_PACKAGES=(build-essential cmake pkg-config git python3 googletest libgtest-dev
  libbenchmark-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev libfcgi-dev)
