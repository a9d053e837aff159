#!/usr/bin/env bash
# Runs a test program inside a private network namespace: loopback up and a
# broadcast route on lo, so default ports are free and no datagram leaves the
# machine.  Under CI=true a namespace that cannot be made is a failure.
set -u
if [ "${PELORIN_IN_NETNS:-}" = 1 ]; then exec "$@"; fi
inner='ip link set lo up &&
ip route add broadcast 255.255.255.255 dev lo table local src 127.0.0.1 2>/dev/null;
export PELORIN_IN_NETNS=1; exec "$@"'
if unshare -rn true 2>/dev/null; then
  exec unshare -rn bash -c "$inner" netns-run "$@"
fi
if [ "${CI:-}" = true ]; then
  echo "netns-run: cannot create a network namespace (unshare -rn failed)" >&2
  exit 1
fi
echo "netns-run: no network namespace here; running on the host's loopback" >&2
exec "$@"
