# Sourced by the scripts that need a PostgreSQL cluster of their own: starts one in a temp
# folder, listening only on a socket there, and stops and removes it when the script exits.
# Sets pg_root, pg_port, pg_bin and as_pg; extra server options come from $pg_extra_opts.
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
pg_opts="-k $pg_root -p $pg_port -c listen_addresses= -c max_connections=200 ${pg_extra_opts:-}"
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_root/data" -w -l "$pg_root/server.log" \
    -o "$pg_opts" start >/dev/null
