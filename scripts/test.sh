#!/usr/bin/env bash
# Sets up, builds the test preset (sanitizers, warnings as errors) and runs the whole suite
# against SQLite and a throwaway PostgreSQL cluster that lives only for this run.
# Extra arguments go to ctest (for example: -L postgres, -R tst_DataHelpers).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test

# --- throwaway PostgreSQL cluster -------------------------------------------------------
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pg_root=$(mktemp -d /tmp/vireo-pg.XXXXXX)
pg_port=$((20000 + RANDOM % 20000))
as_pg=()
if [[ $(id -u) -eq 0 ]]; then
    # PostgreSQL refuses to run as root: its tools run as the postgres user.
    chown postgres: "$pg_root"
    as_pg=(runuser -u postgres --)
fi

stop_cluster() {
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_root/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$pg_root"
}
trap stop_cluster EXIT

"${as_pg[@]}" "$pg_bin/initdb" -D "$pg_root/data" -U postgres -A trust -E UTF8 \
    --locale=C.UTF-8 >"$pg_root/initdb.log" 2>&1 || { cat "$pg_root/initdb.log"; exit 1; }
# Socket only, in the cluster's own folder: no TCP port is opened, nothing collides.
pg_opts="-k $pg_root -p $pg_port -c listen_addresses= -c fsync=off -c max_connections=200"
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_root/data" -w -l "$pg_root/server.log" \
    -o "$pg_opts" start >/dev/null

export VIREO_TEST_PG_URL="postgresql://postgres@/postgres?host=$pg_root&port=$pg_port"
export VIREO_TEST_PG_RESTART="${as_pg[*]} $pg_bin/pg_ctl -D $pg_root/data -w -m fast restart"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"

ctest --preset test -j "$(nproc)" "$@"
