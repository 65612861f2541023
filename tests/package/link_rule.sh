#!/usr/bin/env bash
# What a program links: one that builds its form in code (hello) links none
# of the library's components it does not use, nor the form-file reader,
# one that reads form files (echo) links every class that a form file may
# name.
#   bash tests/package/link_rule.sh HELLO ECHO
set -euo pipefail

fail() { echo "link_rule: $*" >&2; exit 1; }
hello=$(nm -C "$1") || fail "cannot list $1"
echo=$(nm -C "$2") || fail "cannot list $2"
for class in THttpMemoFilter THttpFileFilter THttpSelect THttpInput THttpMaster \
             THttpDBGrid THttpDBSelect TDataSource TMemDataSet TCGIWinEngine TCGIStdEngine TGeneralHttpEngine; do
    grep -q "calvane::$class::StaticClassInfo()$" <<<"$echo" || fail "echo lacks $class"
done
for class in THttpMemoFilter THttpFileFilter THttpSelect THttpInput THttpMaster \
             THttpDBGrid THttpDBSelect TDataSource TMemDataSet; do
    if grep -q "calvane::$class::" <<<"$hello"; then fail "hello links $class, which it never uses"; fi
done
grep -q "calvane::FindClass" <<<"$hello" && fail "hello links FindClass"
# Nor does it take their files out of the archive: every file taken runs
# its static initialisers at start-up, even where its code was dropped.
for file in FormFile ClassRegistry DBGrid DBSelect MemDataSet DataSource HttpMaster HttpSelect HttpInput TextFilters; do
    if grep -q "_GLOBAL__sub_I_$file.cpp$" <<<"$hello"; then fail "hello takes $file out of the archive"; fi
done
grep -q "_GLOBAL__sub_I_FormFile.cpp$" <<<"$echo" || fail "the check cannot see a file taken out of the archive"
echo "link_rule: ok"
