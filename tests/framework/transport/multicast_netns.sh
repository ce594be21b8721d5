#!/bin/sh
# Runs the announce's multicast test in a network namespace of its own whose loopback
# carries multicast, so the host's interfaces are never touched.
# Usage: multicast_netns.sh <unshare> <ip> <test program>
[ "$(id -u)" = 0 ] || { echo "a network namespace needs root: skipped"; exit 77; }
"$1" -n true 2>/dev/null || { echo "network namespaces refused here: skipped"; exit 77; }
exec "$1" -n sh -c '
  "$1" link set lo up &&
  "$1" link set lo multicast on &&
  "$1" route add 224.0.0.0/4 dev lo &&
  "$1" -6 route add ff00::/8 dev lo &&
  KV_MULTICAST_OBLIGATOIRE=1 exec "$2" --gtest_filter=ServeurSignalementUdp.GroupesMulticastSurBouclage
' sh "$2" "$3"
