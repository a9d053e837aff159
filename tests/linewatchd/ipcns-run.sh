#!/usr/bin/env bash
# Runs a test program in a private IPC namespace (inside a user namespace
# where it is root), so the daemon's System V segments, made with permission
# bits 0, can be read by the test, keys never meet another test's and nothing
# is left on the host. Under CI=true a namespace that cannot be made is a
# failure.
set -u
if [ "${PELORIN_IN_IPCNS:-}" = 1 ]; then exec "$@"; fi
if unshare -r -i true 2>/dev/null; then
  export PELORIN_IN_IPCNS=1
  exec unshare -r -i "$@"
fi
if [ "${CI:-}" = true ]; then
  echo "ipcns-run: cannot create an IPC namespace (unshare -ri failed)" >&2
  exit 1
fi
echo "ipcns-run: no IPC namespace here; running with the host's System V IPC" >&2
exec "$@"
