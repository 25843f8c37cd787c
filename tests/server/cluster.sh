#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests that run against a server.
#
#   cluster.sh start DIR PORT ROLE   a fresh cluster in DIR, reached through
#                                    the socket DIR/sock/.s.PGSQL.PORT as ROLE
#   cluster.sh stop DIR              stops it and removes DIR
#
# The cluster listens on its Unix socket only (no TCP port), lets every local
# connection in without a password, and trades durability for speed (no
# fsync, no full-page writes): its data live only as long as one test run.
# initdb refuses to run as root, so under root the server runs as the
# unprivileged user nobody, in folders that user owns.
#
# Starting over a cluster left behind by an aborted run stops that one first
# and removes its folder, so a stale cluster never breaks the next run.
set -euo pipefail

bindir=/usr/lib/postgresql/15/bin
command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: cluster.sh start DIR PORT ROLE | stop DIR" >&2
  exit 2
fi
case "$dir" in
  /*) ;;
  *) echo "cluster.sh: DIR must be an absolute path: $dir" >&2; exit 2 ;;
esac

# Runs a server program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$dir" && setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@")
  else
    (cd "$dir" && "$@")
  fi
}

# Stops whatever server still runs on DIR's data and removes DIR.
stop_cluster() {
  [ -e "$dir" ] || return 0
  if [ ! -e "$dir/.membercard-test-cluster" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
    # Never remove a folder this script did not make.
    echo "cluster.sh: $dir exists and is not a test cluster; leaving it alone" >&2
    return 1
  fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    # A server whose pg_ctl could not stop it (its folder half removed):
    # end it by the process id it wrote, if that process is still its.
    pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir/data"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
}

case "$command" in
  start)
    port=${3:?cluster.sh start needs PORT}
    role=${4:?cluster.sh start needs ROLE}
    for tool in initdb pg_ctl postgres; do
      if [ ! -x "$bindir/$tool" ]; then
        echo "cluster.sh: $bindir/$tool is missing (the Debian package postgresql-15; scripts/setup.sh installs it)" >&2
        exit 1
      fi
    done
    socket="$dir/sock/.s.PGSQL.$port"
    if [ ${#socket} -gt 107 ]; then
      echo "cluster.sh: the socket path $socket is longer than a Unix socket may be (107 bytes)" >&2
      exit 1
    fi
    stop_cluster
    mkdir -p "$dir/data" "$dir/sock"
    touch "$dir/.membercard-test-cluster"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R nobody:nogroup "$dir"
    fi
    chmod 0755 "$dir" "$dir/sock"
    chmod 0700 "$dir/data"

    # A Chinese collation by default, as a shop's server would likely have:
    # a comparison that leans on the server's default order instead of plain
    # code-point order shows up in the tests.
    if ! as_owner "$bindir/initdb" -D "$dir/data" -U "$role" --auth=trust --encoding=UTF8 \
        --locale=C.UTF-8 --locale-provider=icu --icu-locale=zh-CN \
        --no-sync --no-instructions >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    cat >>"$dir/data/postgresql.conf" <<EOF

# Test cluster: local socket only, no durability, quick to start and stop.
listen_addresses = ''
unix_socket_directories = '$dir/sock'
port = $port
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
EOF
    printf 'local all all trust\n' >"$dir/data/pg_hba.conf"
    if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
      cat "$dir/server.log" >&2 || true
      exit 1
    fi
    # The server answers on its socket before the tests start.
    "$bindir/pg_isready" -q -h "$dir/sock" -p "$port" -U "$role" -d postgres -t 30
    echo "cluster.sh: server at host=$dir/sock port=$port user=$role"
    ;;
  stop)
    stop_cluster
    ;;
  *)
    echo "usage: cluster.sh start DIR PORT ROLE | stop DIR" >&2
    exit 2
    ;;
esac
