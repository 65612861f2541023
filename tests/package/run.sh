#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds a program outside
# the tree against it twice: with CMake's find_package(Calvane) and with
# pkg-config. Both programs must run and print the expected line.
#   bash tests/package/run.sh [source-dir]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "${1:-$here/../..}" && pwd)
work=$(mktemp -d /tmp/calvane-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
jobs=$(nproc 2>/dev/null || echo 2)
expected='ALPHA,BETA,CAF<C9>'

check() {  # name, output
    if [[ "$2" != "$expected" ]]; then
        echo "package_consumer: $1 printed '$2', expected '$expected'" >&2
        exit 1
    fi
    echo "package_consumer: $1 ok"
}

echo "== library: configure, build, install into $prefix"
cmake -S "$src" -B "$work/lib" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCALVANE_BUILD_TESTS=OFF -DCALVANE_BUILD_EXAMPLES=OFF -DCALVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/lib" -j "$jobs" >/dev/null
cmake --install "$work/lib" >/dev/null

echo "== consumer with find_package(Calvane)"
cmake -S "$here" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
check find_package "$("$work/cmake-consumer/consumer")"
# Programs linked against the package drop the code they never reach.
grep -q -- '--gc-sections' "$work/cmake-consumer/CMakeFiles/consumer.dir/link.txt" ||
    { echo "package_consumer: find_package did not pass --gc-sections" >&2; exit 1; }

# The database libraries: a fully static SQLite program, and a PostgreSQL
# program with the C++ run-time static and libpq dynamic.
db_expected='<TR><TD ALIGN=LEFT>Tea &#38; cake</TD><TD ALIGN=RIGHT>2.50</TD></TR>'
db_out=$("$work/cmake-consumer/db_consumer")
[[ "$db_out" == "$db_expected" ]] || { echo "package_consumer: db_consumer printed '$db_out'" >&2; exit 1; }
if ldd "$work/cmake-consumer/db_consumer" >/dev/null 2>&1; then
    echo "package_consumer: db_consumer is not fully static" >&2
    exit 1
fi
pg_out=$("$work/cmake-consumer/pg_consumer")
[[ "$pg_out" == 'SELECT $1, $2, $1' ]] || { echo "package_consumer: pg_consumer printed '$pg_out'" >&2; exit 1; }
pg_libs=$(ldd "$work/cmake-consumer/pg_consumer")
if ! grep -q libpq <<<"$pg_libs" || grep -q libstdc++ <<<"$pg_libs"; then
    echo "package_consumer: pg_consumer links $pg_libs" >&2
    exit 1
fi
echo "package_consumer: database consumers ok"
fcgi_out=$("$work/cmake-consumer/fcgi_consumer")
[[ "$fcgi_out" == 'FastCGI engine linked' ]] || { echo "package_consumer: fcgi_consumer printed '$fcgi_out'" >&2; exit 1; }

# A C++20 consumer stays C++20: the package asks for at least C++17.
cmake -S "$here" -B "$work/cmake-consumer20" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_STANDARD=20 >/dev/null
cmake --build "$work/cmake-consumer20" --target consumer >/dev/null
grep -Eq -- '-std=(c|gnu)\+\+20' "$work/cmake-consumer20/CMakeFiles/consumer.dir/flags.make" ||
    { echo "package_consumer: a C++20 consumer was not compiled as C++20" >&2; exit 1; }
check "find_package, C++20" "$("$work/cmake-consumer20/consumer")"

echo "== consumer with pkg-config"
pcdir=$(dirname "$(find "$prefix" -name calvane.pc | head -n 1)")
export PKG_CONFIG_PATH=$pcdir
[[ "$(pkg-config --cflags calvane)" != *-std=* ]] ||
    { echo "package_consumer: calvane.pc names a language standard: $(pkg-config --cflags calvane)" >&2; exit 1; }
[[ " $(pkg-config --libs calvane) " == *" -Wl,--gc-sections "* ]] ||
    { echo "package_consumer: pkg-config --libs lacks -Wl,--gc-sections" >&2; exit 1; }
# shellcheck disable=SC2046  # the flags are meant to split into words
g++ -std=c++20 -Wall -Wextra -o "$work/pc-consumer" "$here/main.cpp" $(pkg-config --cflags --libs calvane)
# -lcalvane picks the shared library where both are installed.
check pkg-config "$(LD_LIBRARY_PATH="$(pkg-config --variable=libdir calvane)" "$work/pc-consumer")"
# shellcheck disable=SC2046
g++ -Wall -Wextra -o "$work/pc-db-consumer" "$here/db_main.cpp" $(pkg-config --cflags --libs calvane-sqlite)
db_out=$(LD_LIBRARY_PATH="$(pkg-config --variable=libdir calvane)" "$work/pc-db-consumer")
[[ "$db_out" == "$db_expected" ]] || { echo "package_consumer: pkg-config db consumer printed '$db_out'" >&2; exit 1; }
echo "package_consumer: pkg-config database consumer ok"
# shellcheck disable=SC2046
g++ -Wall -Wextra -static -o "$work/pc-fcgi-consumer" "$here/fcgi_main.cpp" $(pkg-config --cflags --libs --static calvane-fcgi)
fcgi_out=$("$work/pc-fcgi-consumer")
[[ "$fcgi_out" == 'FastCGI engine linked' ]] || { echo "package_consumer: pkg-config fcgi consumer printed '$fcgi_out'" >&2; exit 1; }
echo "package_consumer: pkg-config FastCGI consumer ok"
