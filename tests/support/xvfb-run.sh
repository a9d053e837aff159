#!/usr/bin/env bash
# Runs a test program against a private Xvfb server. Xvfb picks a free
# display number itself (-displayfd), so tests started in parallel never
# share, or kill, each other's server.
set -u
# Listing the tests of a binary (test discovery at build time) needs no server.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
if [ -n "${PELORIN_XVFB_DISPLAY:-}" ]; then
  export DISPLAY="$PELORIN_XVFB_DISPLAY"; exec "$@"
fi
if ! command -v Xvfb >/dev/null; then
  echo "xvfb-run: Xvfb is not installed" >&2
  exit 1
fi
fdfile=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || exit 1
xpid=""
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -f "$fdfile"' EXIT
# Servers started at the same moment can race for one display number and
# one of them gives up at once: such a start is tried again.
n=""
for attempt in 1 2 3 4 5; do
  : >"$fdfile"
  Xvfb -displayfd 9 -screen 0 "${PELORIN_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 9>"$fdfile" >/dev/null 2>&1 &
  xpid=$!
  n=""
  for _ in $(seq 1 200); do
    n=$(tr -dc '0-9' <"$fdfile")
    [ -n "$n" ] && grep -q $'\n' "$fdfile" && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$n" ] && kill -0 "$xpid" 2>/dev/null && break
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  xpid=""; n=""
  sleep "0.$((RANDOM % 5 + attempt))"
done
if [ -z "$n" ]; then
  echo "xvfb-run: could not start Xvfb" >&2
  exit 1
fi
DISPLAY=":$n" "$@"
