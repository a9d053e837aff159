#!/usr/bin/env bash
# The main job: builds everything, starts the stand-in monitoring server
# with its simulated UPS in a temporary product directory (named pipes, TCP
# and discovery), and starts xpelorin connected to it over the named pipes.
# With a display (DISPLAY set) the window opens there and the job ends when
# it is closed. Without one, xpelorin runs on a private Xvfb: once the first
# values show, a screenshot is written; the simulated UPS goes on battery; a
# second screenshot is written; both paths are printed.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_BENCH=ON >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

demo=$(mktemp -d /tmp/pelorin.XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    echo quit >&7 2>/dev/null || true
    for _ in $(seq 1 20); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$demo"
}
# The job's own status is kept: the clean-up's kill and wait never replace it.
trap 'status=$?; cleanup; exit $status' EXIT
mkdir -p "$demo/tmp"
# The events the stand-in server offers, named as the installed file names them.
{ printf '[ NetWork ]\n UseTCP = NO\n'; cat server/eventnames.ini; } >"$demo/pelorin.ini"
export PELORN="$demo" TMPDIR="$demo/tmp"

mkfifo "$demo/control"
(cd "$demo" && exec "$root/build/server/pelorin-server" --serve --pipes --tcp --discovery \
   <"$demo/control" >"$demo/server.out") &
server_pid=$!
exec 7>"$demo/control"   # keeps the server's control input open
for _ in $(seq 1 50); do grep -q ready "$demo/server.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$demo/server.out" || { echo "the stand-in server did not start" >&2; exit 1; }
echo "stand-in server ready (pipes in $TMPDIR)"

if [ -n "${DISPLAY:-}" ]; then
  echo "xpelorin on $DISPLAY; close its window to end"
  (cd "$demo" && "$root/build/client/app/xpelorin")
  exit 0
fi

shots="$root/build/screenshots/main-job"
mkdir -p "$shots"
rm -f "$shots/connected.png" "$shots/on-battery.png"
echo "no display: xpelorin on a private Xvfb"
(cd "$demo" && bash "$root/tests/support/xvfb-run.sh" "$root/build/bench/xpelorindriver" "$shots") |
while IFS= read -r line; do
  case "$line" in
    "screenshot $shots/connected.png")
      echo "connected, live values shown: ${line#screenshot }"
      echo "state onbattery" >&7
      echo "simulated UPS now on battery" ;;
    "screenshot "*) echo "on battery: ${line#screenshot }" ;;
    *) echo "$line" ;;
  esac
done
[ -s "$shots/connected.png" ] && [ -s "$shots/on-battery.png" ]
