#!/usr/bin/env bash
# Whole-process measurement of xpelorin connected to the stand-in server and
# polling for a while (default 60 s) under a private Xvfb, in a private
# network namespace when one can be made:
#  - xpelorin itself over TCP with discovery on (its chooser and password
#    request answered by the kit's test driver): /usr/bin/time -v (peak RSS,
#    CPU time) and the time from exec to the first live value painted;
#  - xpelorin over the named pipes: the time to its first live values (the
#    driver again), then xpelorin itself ended after the same time:
#    /usr/bin/time -v.
# Usage: bash bench/xpelorin_bench.sh [seconds]   (after a build in build/)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if [ "${PELORIN_IN_NETNS:-}" != 1 ] && [ "${PELORIN_BENCH_INNER:-}" != 1 ]; then
  export PELORIN_BENCH_INNER=1
  exec bash "$root/tests/support/netns-run.sh" bash "$root/tests/support/xvfb-run.sh" bash "$0" "$seconds"
fi
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/pelorin-bench.XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    echo quit >&7 2>/dev/null || true
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap 'status=$?; cleanup; exit $status' EXIT
mkdir -p "$work/tmp"
password="bench password"
salt='$5$benchsalt$'
hash=$(python3 -c 'import crypt,sys; print(crypt.crypt(sys.argv[1], sys.argv[2]))' "$password" "$salt" 2>/dev/null || true)
[ -n "$hash" ] || hash=$(openssl passwd -5 -salt benchsalt "$password")
export PELORN="$work" TMPDIR="$work/tmp"
mkfifo "$work/control"
cd "$work"
printf '[ NetWork ]\n UseTCP = YES\n[ Server ]\n PasswordHash = %s\n' "$hash" >pelorin.ini
"$root/build/server/pelorin-server" --serve --tcp --discovery --pipes <control >server.out &
server_pid=$!
exec 7>control
for _ in $(seq 1 50); do grep -q ready server.out 2>/dev/null && break; sleep 0.1; done

summary() {
  grep -E "Maximum resident|User time|System time|Elapsed" "$1" | sed 's/^\s*/  /'
}

echo "== xpelorin over TCP with discovery, ${seconds} s of polling"
/usr/bin/time -v -o tcp.time "$root/build/bench/xpelorindriver" "$work" "$seconds" "$password" >tcp.out
grep first-values tcp.out | sed 's/^/  exec to /; s/$/ ms/'
summary tcp.time

echo "== xpelorin over the named pipes, ${seconds} s"
printf '[ NetWork ]\n UseTCP = NO\n[ Server ]\n PasswordHash = %s\n' "$hash" >pelorin.ini
"$root/build/bench/xpelorindriver" "$work" 0 >pipes.out
grep first-values pipes.out | sed 's/^/  exec to /; s/$/ ms/'
/usr/bin/time -v -o pipes.time "$root/build/client/app/xpelorin" &
timed=$!
sleep "$seconds"
# The program is the only child of time: it alone is ended.
for child in $(cat "/proc/$timed/task/$timed/children" 2>/dev/null); do kill -TERM "$child" 2>/dev/null || true; done
wait "$timed" 2>/dev/null || true
summary pipes.time
