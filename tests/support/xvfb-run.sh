#!/usr/bin/env bash
# Runs a test program against a private Xvfb server on a free display number.
set -u
if [ -n "${PELORIN_XVFB_DISPLAY:-}" ]; then
  export DISPLAY="$PELORIN_XVFB_DISPLAY"; exec "$@"
fi
if ! command -v Xvfb >/dev/null; then
  echo "xvfb-run: Xvfb is not installed" >&2
  exit 1
fi
for n in $(seq 90 190); do
  [ -e "/tmp/.X${n}-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xpid" 2>/dev/null; then
    trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT
    DISPLAY=":$n" "$@"
    rc=$?
    exit $rc
  fi
done
echo "xvfb-run: could not start Xvfb" >&2
exit 1
