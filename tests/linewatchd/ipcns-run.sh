#!/usr/bin/env bash
# Runs a test program in a private IPC namespace, so keys never meet another
# test's and nothing is left on the host. As root the namespace is made
# directly, so every user of the machine is there to play another local user
# (the daemon's System V segments, made with permission bits 0, are readable
# by root); otherwise inside a user namespace where the test is root. Under
# CI=true a namespace that cannot be made is a failure.
set -u
if [ "${PELORIN_IN_IPCNS:-}" = 1 ]; then exec "$@"; fi
if unshare -i true 2>/dev/null; then
  export PELORIN_IN_IPCNS=1
  exec unshare -i "$@"
fi
if unshare -r -i true 2>/dev/null; then
  export PELORIN_IN_IPCNS=1
  exec unshare -r -i "$@"
fi
if [ "${CI:-}" = true ]; then
  echo "ipcns-run: cannot create an IPC namespace (unshare -i and unshare -ri failed)" >&2
  exit 1
fi
echo "ipcns-run: no IPC namespace here; running with the host's System V IPC" >&2
exec "$@"
