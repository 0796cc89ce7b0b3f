#!/usr/bin/env bash
# Builds the release preset and runs the benchmark on both engines, each on a fresh database
# filled with YEARS years of a busy clinic (default 1): the embedded SQLite file and a
# throwaway PostgreSQL cluster with its default, durable settings.
# Usage: bash scripts/bench.sh [YEARS] [ITERATIONS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
years=${1:-1}
iterations=${2:-200}

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

source scripts/pg-throwaway.sh
work=$(mktemp -d /tmp/vireo-bench.XXXXXX)
trap 'stop_cluster; rm -rf "$work"' EXIT

echo "== SQLite, $years years"
./build/release/bench/vireo-bench --database "sqlite://$work/bench.db" --years "$years" \
    --iterations "$iterations"
echo
echo "== PostgreSQL, $years years"
"${as_pg[@]}" "$pg_bin/psql" -q -h "$pg_root" -p "$pg_port" -U postgres -c "CREATE DATABASE bench"
./build/release/bench/vireo-bench \
    --database "postgresql://postgres@/bench?host=$pg_root&port=$pg_port" --years "$years" \
    --iterations "$iterations"
