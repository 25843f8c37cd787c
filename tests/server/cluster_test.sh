#!/usr/bin/env bash
# Checks the test cluster script: a cluster left running by an aborted run
# gives way to a fresh one, stop leaves no server and no folder behind, and a
# folder that is no test cluster is never removed.
set -euo pipefail
script="$(dirname "$0")/cluster.sh"
dir=/tmp/mc-pg-check-$$
port=$((30000 + $$ % 20000))
stray=$(mktemp -d)
trap 'bash "$script" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$stray"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
server_pid() { head -n 1 "$dir/data/postmaster.pid"; }
# True once process $1 has ended (a stopped server takes a moment to exit
# after its pid file is gone).
gone() {
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

bash "$script" start "$dir" "$port" mctest >/dev/null
first=$(server_pid)
# The run is aborted: the next start finds the old server still running.
bash "$script" start "$dir" "$port" mctest >/dev/null || fail "a start over a stale cluster failed"
second=$(server_pid)
[ "$first" != "$second" ] || fail "the stale server was kept"
gone "$first" || fail "the stale server $first still runs"
/usr/lib/postgresql/15/bin/psql -Atq "host=$dir/sock port=$port user=mctest dbname=postgres" -c "select 1" | grep -qx 1 \
  || fail "the fresh cluster does not answer"

bash "$script" stop "$dir"
[ ! -e "$dir" ] || fail "stop left $dir behind"
gone "$second" || fail "stop left the server $second running"

touch "$stray/keep"
if bash "$script" stop "$stray" 2>/dev/null; then fail "stop accepted a folder that is no test cluster"; fi
[ -e "$stray/keep" ] || fail "stop removed a folder that is no test cluster"
echo "cluster script: stale cluster replaced, stop clean, other folders left alone"
