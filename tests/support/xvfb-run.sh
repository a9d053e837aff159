#!/usr/bin/env bash
# Runs test programs against Xvfb. Xvfb picks a free display number itself
# (-displayfd), so servers started in parallel never share, or kill, each
# other's display.
#
#   xvfb-run.sh --start STATE   starts one server for a whole test binary and
#                               writes "display pid" to STATE (a CTest fixture
#                               set-up; the server ends with --stop, or at the
#                               latest when the process that started it ends)
#   xvfb-run.sh --stop STATE    ends that server
#   xvfb-run.sh PROGRAM ARGS    runs PROGRAM on the server named in the file
#                               $PELORIN_XVFB_STATE while it is up, else on a
#                               private server that ends with PROGRAM
#
# The tests of one binary that share a server run one at a time (CTest's
# RESOURCE_LOCK): their windows, focus and screenshots never meet.
set -u

# Waits for the Xvfb just started (-displayfd 9 into $fdfile) to name its
# display: sets n, and xpid from $pidfile unless it is known already.
await_server() {
  n=""
  for _ in $(seq 1 200); do
    [ -z "$xpid" ] && [ -s "$pidfile" ] && xpid=$(cat "$pidfile")
    [ -n "$xpid" ] && ! kill -0 "$xpid" 2>/dev/null && return 1
    n=$(tr -dc '0-9' 2>/dev/null <"$fdfile")
    [ -n "$n" ] && [ -n "$xpid" ] && grep -q $'\n' "$fdfile" && return 0
    sleep 0.05
  done
  return 1
}

need_xvfb() {
  if ! command -v Xvfb >/dev/null; then
    echo "xvfb-run: Xvfb is not installed" >&2
    exit 1
  fi
}

# No -noreset: a shared server resets when a test's last connection closes,
# so each test starts from the state a fresh server has (focus, pointer).
xvfb_args=(-screen 0 1280x1024x24 -nolisten tcp)

case "${1:-}" in
--start)
  state=${2:?"xvfb-run: --start needs a state file"}
  need_xvfb
  rm -f "$state"
  fdfile="$state.fd"
  pidfile="$state.pid"
  rm -f "$fdfile" "$pidfile"
  xpid=""
  # A keeper in its own session holds the server: it ends the server when
  # the starter (CTest) is gone, so an interrupted run leaves nothing behind.
  setsid bash -c '
    Xvfb -displayfd 9 "${@:3}" 9>"$1" >/dev/null 2>&1 &
    x=$!
    echo "$x" >"$1.pid.tmp" && mv "$1.pid.tmp" "$2"
    while kill -0 "$x" 2>/dev/null && kill -0 '"$PPID"' 2>/dev/null; do sleep 1; done
    kill "$x" 2>/dev/null
    wait "$x" 2>/dev/null
  ' keeper "$fdfile" "$pidfile" "${xvfb_args[@]}" </dev/null >/dev/null 2>&1 &
  if ! await_server || ! kill -0 "$xpid" 2>/dev/null; then
    echo "xvfb-run: could not start Xvfb" >&2
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -f "$fdfile" "$pidfile"
    exit 1
  fi
  echo "$n $xpid" >"$state.tmp" && mv "$state.tmp" "$state"
  rm -f "$fdfile" "$pidfile"
  echo "xvfb-run: display :$n (pid $xpid)"
  exit 0
  ;;
--stop)
  state=${2:?"xvfb-run: --stop needs a state file"}
  if read -r _ xpid <"$state" 2>/dev/null && [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null
  fi
  rm -f "$state"
  exit 0
  ;;
esac

# Listing the tests of a binary needs no display.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

if [ -n "${PELORIN_XVFB_DISPLAY:-}" ]; then
  export DISPLAY="$PELORIN_XVFB_DISPLAY"; exec "$@"
fi
if [ -n "${PELORIN_XVFB_STATE:-}" ] && read -r n xpid <"$PELORIN_XVFB_STATE" 2>/dev/null &&
   [ -n "$xpid" ] && kill -0 "$xpid" 2>/dev/null; then
  export DISPLAY=":$n"; exec "$@"
fi

need_xvfb
fdfile=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || exit 1
pidfile=/dev/null
Xvfb -displayfd 9 "${xvfb_args[@]}" 9>"$fdfile" >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -f "$fdfile"' EXIT
if ! await_server || ! kill -0 "$xpid" 2>/dev/null; then
  echo "xvfb-run: could not start Xvfb" >&2
  exit 1
fi
DISPLAY=":$n" "$@"
