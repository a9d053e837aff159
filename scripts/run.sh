#!/usr/bin/env bash
# The main job. xpelorin, the X client, is not built yet; until it is, this
# shows what the system does today: it builds everything, starts the stand-in
# monitoring server with its simulated UPS in a temporary product directory,
# and runs a client link against it over the named pipes, printing every
# value the link receives (one poll of all polled codes every 4 s), while the
# simulated UPS goes on battery half-way through.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_BENCH=ON >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

demo=$(mktemp -d /tmp/pelorin.XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$demo"
}
trap cleanup EXIT
mkdir -p "$demo/tmp"
printf '[ Network ]\n UseTCP = NO\n' >"$demo/pelorin.ini"
export PELORN="$demo" TMPDIR="$demo/tmp"

mkfifo "$demo/control"
(cd "$demo" && exec "$OLDPWD/build/server/pelorin-server" --serve --pipes <"$demo/control" >"$demo/server.out") &
server_pid=$!
exec 7>"$demo/control"   # keeps the server's control input open
for _ in $(seq 1 50); do grep -q ready "$demo/server.out" 2>/dev/null && break; sleep 0.1; done
echo "stand-in server ready (pipes in $TMPDIR)"

( sleep 9; echo "state onbattery" >&7; echo ">>> simulated UPS now on battery" ) &
echo "client link, 16 s of polling:"
(cd "$demo" && "$OLDPWD/build/bench/linkdriver" --show 16 "")
echo "quit" >&7
