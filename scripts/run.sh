#!/usr/bin/env bash
# The main job: builds everything, starts the stand-in monitoring server
# with its simulated UPS in a temporary product directory (named pipes, TCP
# and discovery), and starts xpelorin connected to it over the named pipes.
# With a display (DISPLAY set) the window opens there and the job ends when
# it is closed. Without one, xpelorin runs on a private Xvfb: once the first
# values show, a screenshot is written; the simulated UPS goes on battery; a
# second screenshot is written; both paths are printed.
#
# Sourced (as its tests do), it only defines its steps.
set -eu

demo=""
server_pid=""

# Ends the server (when one was started) and removes the demo directory.
# Nothing here may end the job with a status of its own: a server that has
# gone leaves its control pipe without a reader, and writing "quit" there
# would raise SIGPIPE.
cleanup() {
  trap '' PIPE
  if [ -n "$server_pid" ]; then
    if kill -0 "$server_pid" 2>/dev/null; then echo quit >&7 2>/dev/null || true; fi
    for _ in $(seq 1 20); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ -n "$demo" ]; then rm -rf "$demo"; fi
}

# Starts the server program ($1) in $demo. Once it serves, 0; else the
# server's own words are already on standard error, and the job says it did
# not start and ends with status 3.
start_server() {
  local program=$1
  mkfifo "$demo/control"
  (cd "$demo" && exec "$program" --serve --pipes --tcp --discovery \
     <"$demo/control" >"$demo/server.out") &
  server_pid=$!
  exec 7>"$demo/control"   # keeps the server's control input open
  for _ in $(seq 1 50); do
    grep -q ready "$demo/server.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q ready "$demo/server.out" 2>/dev/null; then
    if kill -0 "$server_pid" 2>/dev/null; then
      echo "the stand-in server did not start: not ready after 5 s" >&2
    else
      echo "the stand-in server did not start (its reason is above)" >&2
    fi
    exit 3
  fi
  echo "stand-in server ready (pipes in $TMPDIR)"
}

main() {
  cd "$(dirname "$0")/.."
  local root=$PWD
  bash scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_BENCH=ON >/dev/null
  cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

  demo=$(mktemp -d /tmp/pelorin.XXXXXX)
  # The job's own status is kept: the clean-up never replaces it.
  trap 'status=$?; cleanup; exit $status' EXIT
  mkdir -p "$demo/tmp"
  # The events the stand-in server offers, named as the installed file names them.
  { printf '[ NetWork ]\n UseTCP = NO\n'; cat server/eventnames.ini; } >"$demo/pelorin.ini"
  export PELORN="$demo" TMPDIR="$demo/tmp"

  start_server "$root/build/server/pelorin-server"

  if [ -n "${DISPLAY:-}" ]; then
    echo "xpelorin on $DISPLAY; close its window to end"
    (cd "$demo" && "$root/build/client/app/xpelorin")
    exit 0
  fi

  local shots="$root/build/screenshots/main-job"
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
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
