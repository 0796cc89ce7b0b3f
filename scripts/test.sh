#!/usr/bin/env bash
# Sets up, builds the test preset (sanitizers, warnings as errors) and runs the whole suite
# against SQLite and a throwaway PostgreSQL cluster that lives only for this run.
# Extra arguments go to ctest (for example: -L postgres, -R tst_DataHelpers).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test

# A throwaway PostgreSQL cluster; durability is not needed for tests.
pg_extra_opts="-c fsync=off"
source scripts/pg-throwaway.sh

export VIREO_TEST_PG_URL="postgresql://postgres@/postgres?host=$pg_root&port=$pg_port"
export VIREO_TEST_PG_RESTART="${as_pg[*]} $pg_bin/pg_ctl -D $pg_root/data -w -m fast restart"
export VIREO_TEST_PG_STOP="${as_pg[*]} $pg_bin/pg_ctl -D $pg_root/data -w -m fast stop"
export VIREO_TEST_PG_START="${as_pg[*]} $pg_bin/pg_ctl -D $pg_root/data -w -l $pg_root/server.log -o \"$pg_opts\" start"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"

ctest --preset test -j "$(nproc)" "$@"
