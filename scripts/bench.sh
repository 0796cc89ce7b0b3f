#!/usr/bin/env bash
# Builds the release benchmark and runs it on both engines, each on a database filled with
# YEARS years of a busy clinic (default 1): the embedded SQLite file and a PostgreSQL cluster
# with its default, durable settings.
# Usage: bash scripts/bench.sh [YEARS] [ITERATIONS]
# Environment:
#   VIREO_BENCH_DATA=DIR     keep the seeded databases in DIR (outside the work tree) and reuse
#                            them: DIR/sqlite-Yy.db and a cluster in DIR/pg holding bench_Yy.
#                            A database is seeded only when it is not there yet. Without it
#                            each run seeds fresh databases in a temporary folder.
#   VIREO_BENCH_ENGINES=E    sqlite, postgres or both (default both).
#   VIREO_BENCH_SEED_ONLY=1  seed what is missing and stop.
#   VIREO_BENCH_LOAD=SECONDS after the timings, the load run: 8 counters at once for SECONDS.
#   VIREO_BENCH_BIN=FILE     run this benchmark program instead of building the release one.
#   VIREO_BENCH_ADMIN=FILE   the vireo-admin that upgrades a kept database (default: beside it).
#   VIREO_BENCH_ONLY=PATTERN time only the operations whose name the pattern finds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
years=${1:-1}
iterations=${2:-200}
engines=${VIREO_BENCH_ENGINES:-both}
data=${VIREO_BENCH_DATA:-}
load=${VIREO_BENCH_LOAD:-0}
if [[ -n "${VIREO_BENCH_SEED_ONLY:-}" ]]; then
    iterations=0
    load=0
fi

bench=${VIREO_BENCH_BIN:-}
if [[ -z "$bench" ]]; then
    bash scripts/setup.sh
    cmake --preset release >/dev/null
    cmake --build --preset release --target vireo-bench vireo-admin >/dev/null
    bench=./build/release/bench/vireo-bench
fi
admin=${VIREO_BENCH_ADMIN:-$(dirname "$bench")/../tools/vireo-admin}
tag="${years}y"

pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg=()
[[ $(id -u) -eq 0 ]] && as_pg=(runuser -u postgres --)

if [[ -n "$data" ]]; then
    mkdir -p "$data"
    work="$data"
    cleanup() { :; }
else
    work=$(mktemp -d /tmp/vireo-bench.XXXXXX)
    cleanup() { rm -rf "$work"; }
fi

pg_started=""
start_postgres() {
    if [[ -n "$data" ]]; then
        pg_root="$data/pg"
        pg_port=5499
        if [[ ! -d "$pg_root/data" ]]; then
            mkdir -p "$pg_root"
            [[ $(id -u) -eq 0 ]] && chown postgres: "$pg_root"
            "${as_pg[@]}" "$pg_bin/initdb" -D "$pg_root/data" -U postgres -A trust -E UTF8 \
                --locale=C.UTF-8 >"$pg_root/initdb.log" 2>&1 || { cat "$pg_root/initdb.log"; exit 1; }
        fi
        pg_opts="-k $pg_root -p $pg_port -c listen_addresses= -c max_connections=200"
        "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_root/data" -w -l "$pg_root/server.log" \
            -o "$pg_opts" start >/dev/null
        pg_started="kept"
    else
        source scripts/pg-throwaway.sh
        pg_started="throwaway"
    fi
}
stop_postgres() {
    case "$pg_started" in
    kept) "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_root/data" -w -m fast stop >/dev/null 2>&1 || true ;;
    throwaway) stop_cluster ;;
    esac
}
trap 'stop_postgres; cleanup' EXIT

# Seeds the database first when it does not exist yet, then times.
run_bench() {
    local url=$1 fresh=$2
    local args=(--database "$url" --iterations "$iterations")
    [[ "$fresh" == yes ]] && args+=(--years "$years")
    # A database kept from an earlier version is brought to the current layout first, as a
    # workstation's login would do.
    if [[ "$fresh" == no ]]; then
        "$admin" --database "$url" upgrade
    fi
    "$bench" "${args[@]}"
    if [[ "$load" != 0 ]]; then
        "$bench" --database "$url" --iterations 0 --load 8 --seconds "$load"
    fi
}

if [[ "$engines" != postgres ]]; then
    echo "== SQLite, $years years"
    file="$work/sqlite-$tag.db"
    fresh=yes
    [[ -n "$data" && -f "$file" ]] && fresh=no
    run_bench "sqlite://$file" "$fresh"
    echo
fi
if [[ "$engines" != sqlite ]]; then
    echo "== PostgreSQL, $years years"
    start_postgres
    psql=("${as_pg[@]}" "$pg_bin/psql" -q -h "$pg_root" -p "$pg_port" -U postgres)
    fresh=yes
    if [[ -n "$data" ]] && "${psql[@]}" -tAc "SELECT 1 FROM pg_database WHERE datname = 'bench_$tag'" | grep -q 1; then
        fresh=no
    else
        "${psql[@]}" -c "CREATE DATABASE bench_$tag"
    fi
    run_bench "postgresql://postgres@/bench_$tag?host=$pg_root&port=$pg_port" "$fresh"
fi
