#!/usr/bin/env bash
# The relay beside a plain TCP proxy on the same path, on loopback: 1 KiB network orders,
# one in flight per connection, through tools/charge_relais in three cases:
#   direct  — the clients against the bare echo endpoint;
#   haproxy — the same echo behind HAProxy (mode tcp, nbthread K, a config written here);
#   relais  — ponteral -svc, its link to the echo front of charge_relais that answers the
#             load's echo calls before the main-server simulator (tools/FrontalEcho.h);
#   relais1 — with --boucles above 1, the same relay on one loop;
#   relais1b — with --temoin, that one-loop relay once more, as its own case: the spread
#              between two identical cases, to read the K / 1 ratios against.
# Each case runs --runs times per connection count, the cases taking turns; the medians
# of throughput, p50/p99, CPU seconds per 100,000 round trips and system calls per round
# trip of each server-side process are printed, then the ratios relay / HAProxy (and relay
# at K loops / relay at one).
#
#   bench/comparer_proxy.sh [--build DIR] [--connexions "1 8 64 512"] [--runs 3] [--duree 5]
#                           [--boucles K] [--coeurs LISTE] [--eveil latence|boucle|aucun] [--temoin]
#
# --boucles K (1): HAProxy's nbthread and the relay's loops (BouclesConnexions): both run
#   K threads that serve connections.
# --coeurs LISTE: the benchmark's cores (taskset -c syntax); the tool, HAProxy, the relay and
#   the simulator all run there. By default, the cores this script may use (its affinity,
#   e.g. under taskset -c 3-5).
# --eveil: how the benchmark cores are kept awake, since a round trip at 1 or 8 connections
#   moves up to 3× with whether an idle virtual CPU has to be woken:
#     latence (default) — /dev/cpu_dma_latency held at 0 for the run (root): idle CPUs
#                         poll instead of halting, on the whole machine;
#     boucle            — a busy loop at the lowest priority (SCHED_IDLE) pinned on each
#                         benchmark core;
#     aucun             — nothing.
#   The mode in force is printed; latence falls back to aucun, said so, when the device
#   cannot be opened.
#
# HAProxy is installed from Debian when missing (apt-get, as root); when it cannot be, the
# HAProxy case is skipped and said so. System calls are counted with
# `perf stat -e raw_syscalls:sys_enter` (-p on a process, -t on the echo's thread) over
# each measured window, when perf is there.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
build=""
connexions="1 8 64 512"
runs=3
duree=5
boucles=1
coeurs=""
eveil=latence
temoin=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --connexions) connexions=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --duree) duree=$2; shift 2 ;;
    --boucles) boucles=$2; shift 2 ;;
    --coeurs) coeurs=$2; shift 2 ;;
    --eveil) eveil=$2; shift 2 ;;
    --temoin) temoin=1; shift ;;
    *) echo "option inconnue : $1" >&2; exit 2 ;;
  esac
done
case "$boucles" in
  '' | *[!0-9]* | 0) echo "--boucles : un nombre de boucles, 1 ou plus" >&2; exit 2 ;;
esac
case "$eveil" in
  latence | boucle | aucun) ;;
  *) echo "--eveil : latence, boucle ou aucun" >&2; exit 2 ;;
esac

# The benchmark's cores: given, or this script's affinity; everything started below runs there.
if [ -n "$coeurs" ]; then
  taskset -pc "$coeurs" $$ > /dev/null || { echo "--coeurs $coeurs : taskset refuse" >&2; exit 2; }
fi
coeurs=$(awk '/^Cpus_allowed_list:/ {print $2}' /proc/$$/status)
liste_coeurs=$(printf '%s\n' "$coeurs" | tr ',' '\n' |
  awk -F- '{ fin = ($2 == "" ? $1 : $2); for (c = $1; c <= fin; c++) printf "%d ", c }')
nb_coeurs=$(printf '%s\n' $liste_coeurs | wc -l)
if [ -z "$build" ]; then
  for d in build-release build; do
    if [ -x "$racine/$d/tools/charge_relais" ]; then build=$racine/$d; break; fi
  done
fi
outil=${build:+$build/tools/charge_relais}
if [ -z "$outil" ] || [ ! -x "$outil" ]; then
  echo "charge_relais introuvable : construire d'abord, par exemple" >&2
  echo "  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target charge_relais" >&2
  exit 1
fi

# HAProxy from Debian when missing.
haproxy=$(command -v haproxy || true)
[ -z "$haproxy" ] && [ -x /usr/sbin/haproxy ] && haproxy=/usr/sbin/haproxy
if [ -z "$haproxy" ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
    echo "installation de haproxy (apt-get)…"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends haproxy > /dev/null 2>&1 ||
      { apt-get update > /dev/null 2>&1 && apt-get install -y --no-install-recommends haproxy > /dev/null 2>&1; } || true
    haproxy=$(command -v haproxy || true)
    [ -z "$haproxy" ] && [ -x /usr/sbin/haproxy ] && haproxy=/usr/sbin/haproxy
  fi
fi
if [ -z "$haproxy" ]; then
  echo "HAProxy absent et non installable ici (il faut être root avec apt-get) : le cas HAProxy est sauté." >&2
fi

appels=()
if command -v perf > /dev/null && perf stat -e raw_syscalls:sys_enter -x, -o /dev/null -- true 2> /dev/null; then
  appels=(--appels-systeme)
else
  echo "perf absent ou sans accès au point de trace raw_syscalls:sys_enter : pas de compte d'appels système." >&2
fi

# Every connection is a descriptor here, in HAProxy and in the relay.
ulimit -n "$(ulimit -Hn)" 2> /dev/null || true

travail=$(mktemp -d /tmp/comparer_proxy.XXXXXX)
pid_haproxy=""
pids_eveil=()
nettoyer() {
  for p in "$pid_haproxy" "${pids_eveil[@]}"; do
    [ -n "$p" ] || continue
    kill "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  rm -rf "$travail"
}
trap nettoyer EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Keeping the benchmark cores awake, held until the end (the trap stops it; each helper also
# ends by itself within a second of this script, were it killed).
case "$eveil" in
  latence)
    # A holder process keeps the device open (the request lasts while it is open), so that
    # the programs measured do not inherit it; 0 µs: idle CPUs poll rather than halt.
    if [ -w /dev/cpu_dma_latency ] && (exec 3> /dev/cpu_dma_latency) 2> /dev/null; then
      bash -c 'exec 3> /dev/cpu_dma_latency && printf "\x00\x00\x00\x00" >&3 &&
               while kill -0 '"$$"' 2> /dev/null; do sleep 1; done' &
      pids_eveil+=($!)
      description_eveil="/dev/cpu_dma_latency tenu à 0 µs (toute la machine : les cœurs inoccupés scrutent au lieu de s'arrêter)"
    else
      echo "/dev/cpu_dma_latency ne s'ouvre pas (il faut être root) : cœurs laissés sans maintien d'éveil." >&2
      eveil=aucun
    fi
    ;;
  boucle)
    for c in $liste_coeurs; do
      taskset -c "$c" chrt --idle 0 bash -c 'while kill -0 '"$$"' 2> /dev/null; do :; done' &
      pids_eveil+=($!)
    done
    description_eveil="une boucle active SCHED_IDLE épinglée sur chacun des cœurs $coeurs"
    ;;
esac
[ "$eveil" = aucun ] && description_eveil="aucun (les cœurs inoccupés s'arrêtent et se réveillent à la demande)"

# The relay's side of --boucles: charge_relais writes the loop count into the relay's
# settings (BouclesConnexions), so that the relay and HAProxy run at the same K.
options_relais=(--boucles "$boucles")
description_relais="$boucles boucles (BouclesConnexions)"

# A loopback port nobody listens on, below the usual ephemeral range.
port_libre() {
  local p
  for _ in $(seq 200); do
    p=$((20000 + RANDOM % 12000))
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

port_echo=$(port_libre)
port_proxy=$(port_libre)
while [ "$port_proxy" = "$port_echo" ]; do port_proxy=$(port_libre); done

# Each connection through HAProxy takes two of its descriptors.
maxconn=4096
for c in $connexions; do [ $((c + 64)) -gt "$maxconn" ] && maxconn=$((c + 64)); done
if [ -n "$haproxy" ]; then
  cat > "$travail/haproxy.cfg" << EOF
global
    nbthread $boucles
    maxconn $maxconn

defaults
    mode tcp
    timeout connect 5s
    timeout client 120s
    timeout server 120s
    maxconn $maxconn

frontend ordres
    bind 127.0.0.1:$port_proxy
    default_backend echo

backend echo
    server echo 127.0.0.1:$port_echo
EOF
  "$haproxy" -c -q -f "$travail/haproxy.cfg"
  # In the foreground (-db): its own process, stopped by the trap.
  "$haproxy" -db -f "$travail/haproxy.cfg" > "$travail/haproxy.log" 2>&1 &
  pid_haproxy=$!
  for _ in $(seq 50); do
    (exec 3<> "/dev/tcp/127.0.0.1/$port_proxy") 2> /dev/null && break
    kill -0 "$pid_haproxy" 2> /dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$pid_haproxy" 2> /dev/null; then
    echo "HAProxy n'a pas démarré :" >&2
    cat "$travail/haproxy.log" >&2
    exit 1
  fi
fi

echo "commande : $0 --build $build --connexions \"$connexions\" --runs $runs --duree $duree --boucles $boucles --coeurs $coeurs --eveil $eveil"
echo "outil : $outil ; haproxy : ${haproxy:-absent} $( [ -n "$haproxy" ] && "$haproxy" -v 2> /dev/null | head -1 | awk '{print $3}')"
echo "cœurs du banc : $coeurs ($nb_coeurs) ; boucles : HAProxy nbthread $boucles, relais $description_relais"
echo "maintien d'éveil : $description_eveil"
[ "$boucles" -gt "$nb_coeurs" ] && echo "attention : $boucles boucles sur $nb_coeurs cœurs" >&2
echo "charge de la machine au début (/proc/loadavg) : $(cat /proc/loadavg)"

resultats=$travail/resultats
: > "$resultats"
cas=(direct relais)
[ -n "$haproxy" ] && cas=(direct haproxy relais)
# With several loops, the relay on one loop as well, in the same interleaved runs: what the
# loops bring is read against the relay itself.
[ "$boucles" -gt 1 ] && cas+=(relais1)
[ "$temoin" = 1 ] && cas+=(relais1b)
for c in $connexions; do
  for r in $(seq "$runs"); do
    for k in "${cas[@]}"; do
      case $k in
        direct) args=(--cas direct) ;;
        haproxy) args=(--cas proxy --port-echo "$port_echo" --proxy "$port_proxy" --pid-proxy "$pid_haproxy") ;;
        relais) args=(--cas relais "${options_relais[@]}") ;;
        relais1 | relais1b) args=(--cas relais --boucles 1) ;;
      esac
      if sortie=$("$outil" "${args[@]}" --connexions "$c" --taille 1024 --duree "$duree" "${appels[@]}" 2>&1); then
        ligne=$(printf '%s\n' "$sortie" | grep '^RESULTAT ' | head -1)
        echo "$k run=$r ${ligne#RESULTAT }" >> "$resultats"
        printf '%-8s %4s connexions, essai %s : %s\n' "$k" "$c" "$r" "${ligne#RESULTAT }"
      else
        printf '%-8s %4s connexions, essai %s : échec\n%s\n' "$k" "$c" "$r" "$sortie" >&2
      fi
    done
  done
done
echo "charge de la machine à la fin (/proc/loadavg) : $(cat /proc/loadavg)"
echo

# Medians per case and connection count; then relay / HAProxy.
awk -v liste_connexions="$connexions" '
function mediane(cle,   n, i, j, t, v) {
  n = nb[cle]
  if (n == 0) return "-"
  for (i = 1; i <= n; i++) v[i] = val[cle, i]
  for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function etendue(cle,   n, i, bas, haut) {
  n = nb[cle]
  if (n == 0) return "-"
  bas = haut = val[cle, 1]
  for (i = 2; i <= n; i++) { if (val[cle, i] < bas) bas = val[cle, i]; if (val[cle, i] > haut) haut = val[cle, i] }
  return sprintf("%.0f–%.0f", bas, haut)
}
function f(x, format) { return x == "-" ? "-" : sprintf(format, x) }
function rapport(a, b, format) { return (a == "-" || b == "-" || b == 0) ? "-" : sprintf(format, a / b) }
{
  k = $1
  for (i = 2; i <= NF; i++) {
    split($i, kv, "=")
    if (kv[2] == "" || kv[2] == "-") continue
    if (kv[1] == "connexions") c = kv[2]
  }
  for (i = 2; i <= NF; i++) {
    split($i, kv, "=")
    if (kv[1] == "run" || kv[1] == "connexions" || kv[2] == "" || kv[2] == "-") continue
    cle = k SUBSEP c SUBSEP kv[1]
    val[cle, ++nb[cle]] = kv[2] + 0
  }
}
END {
  nc = split(liste_connexions, cs, " ")
  printf "Médianes (CPU : secondes par 100 000 allers-retours ; appels : appels système par aller-retour)\n"
  printf "%-8s %5s %9s %9s %9s %10s %10s %10s %10s\n", "cas", "conn.", "a-r/s", "p50 µs", "p99 µs", "CPU proc.", "CPU écho", "appels", "appels"
  printf "%-8s %5s %9s %9s %9s %10s %10s %10s %10s\n", "", "", "", "", "", "", "", "proc.", "écho"
  split("direct haproxy relais relais1 relais1b", ks, " ")
  for (i = 1; i <= nc; i++) for (j = 1; j <= 5; j++) {
    k = ks[j]; c = cs[i]; b = k SUBSEP c SUBSEP
    if (nb[b "debit"] == 0) continue
    printf "%-8s %5s %9s %9s %9s %10s %10s %10s %10s\n", k, c, f(mediane(b "debit"), "%.0f"), f(mediane(b "p50"), "%.0f"),
      f(mediane(b "p99"), "%.0f"), f(mediane(b "cpu_processus"), "%.2f"), f(mediane(b "cpu_echo"), "%.2f"),
      f(mediane(b "appels_processus"), "%.2f"), f(mediane(b "appels_echo"), "%.2f")
  }
  printf "\nRelais / HAProxy (médianes) ; proc. = ponteral entier contre HAProxy entier\n"
  printf "%5s %8s %8s %8s %18s %18s %12s\n", "conn.", "débit", "p50", "p99", "CPU/100k proc.", "appels/a-r proc.", "HAP./direct"
  for (i = 1; i <= nc; i++) {
    c = cs[i]; a = "relais" SUBSEP c SUBSEP; h = "haproxy" SUBSEP c SUBSEP; d = "direct" SUBSEP c SUBSEP
    if (nb[a "debit"] == 0 || nb[h "debit"] == 0) continue
    printf "%5s %8s %8s %8s %18s %18s %12s\n", c, rapport(mediane(a "debit"), mediane(h "debit"), "%.2f"),
      rapport(mediane(a "p50"), mediane(h "p50"), "%.2f"), rapport(mediane(a "p99"), mediane(h "p99"), "%.2f"),
      f(mediane(a "cpu_processus"), "%.2f") " / " f(mediane(h "cpu_processus"), "%.2f"),
      f(mediane(a "appels_processus"), "%.2f") " / " f(mediane(h "appels_processus"), "%.2f"),
      rapport(mediane(h "debit"), mediane(d "debit"), "%.2f")
  }
  # Where the relay spends: its own loop, the loops that carry connections (all, the busiest),
  # and the thread that answers the link; in shares of a core over the window. Beside them,
  # the sleeps per round trip of its own loop and of the carrying ones: each is a wake-up paid.
  premiere = 1
  for (i = 1; i <= nc; i++) for (j = 3; j <= 5; j++) {
    k = ks[j]; c = cs[i]; b = k SUBSEP c SUBSEP
    if (nb[b "coeur_principale"] == 0) continue
    if (premiere) printf "\nFils du relais (médianes, en cœurs) : sa boucle, les boucles qui portent des connexions (toutes, la plus chargée), le fil qui répond à la liaison ; sommeils par aller-retour de sa boucle et des boucles portées\n%-8s %5s %10s %10s %10s %10s %10s %10s\n", "cas", "conn.", "principale", "portées", "max", "écho", "somm. pr.", "somm. po."
    premiere = 0
    printf "%-8s %5s %10s %10s %10s %10s %10s %10s\n", k, c, f(mediane(b "coeur_principale"), "%.2f"), f(mediane(b "coeur_portees"), "%.2f"),
      f(mediane(b "coeur_portee_max"), "%.2f"), f(mediane(b "coeur_echo"), "%.2f"),
      f(mediane(b "sommeils_principale"), "%.3f"), f(mediane(b "sommeils_portees"), "%.3f")
  }
  premiere = 1
  for (i = 1; i <= nc; i++) {
    c = cs[i]; a = "relais" SUBSEP c SUBSEP; u = "relais1" SUBSEP c SUBSEP
    if (nb[a "debit"] == 0 || nb[u "debit"] == 0) continue
    if (premiere) printf "\nRelais à K boucles / relais à une boucle (médianes)\n%5s %8s %8s %8s %18s\n", "conn.", "débit", "p50", "p99", "CPU/100k proc."
    premiere = 0
    printf "%5s %8s %8s %8s %18s\n", c, rapport(mediane(a "debit"), mediane(u "debit"), "%.2f"),
      rapport(mediane(a "p50"), mediane(u "p50"), "%.2f"), rapport(mediane(a "p99"), mediane(u "p99"), "%.2f"),
      f(mediane(a "cpu_processus"), "%.2f") " / " f(mediane(u "cpu_processus"), "%.2f")
  }
  # The control: one loop against one loop, and the lowest and highest run of each case, so that
  # a K / 1 ratio is read against what two identical cases differ by.
  premiere = 1
  for (i = 1; i <= nc; i++) {
    c = cs[i]; u = "relais1" SUBSEP c SUBSEP; t = "relais1b" SUBSEP c SUBSEP; a = "relais" SUBSEP c SUBSEP
    if (nb[t "debit"] == 0 || nb[u "debit"] == 0) continue
    if (premiere) printf "\nTémoin : relais à une boucle / le même (médianes), et les essais de chacun (a-r/s, du plus bas au plus haut)\n%5s %8s %8s %8s %20s %20s %20s\n", "conn.", "débit", "p50", "p99", "relais (K)", "relais1", "relais1b"
    premiere = 0
    printf "%5s %8s %8s %8s %20s %20s %20s\n", c, rapport(mediane(t "debit"), mediane(u "debit"), "%.2f"),
      rapport(mediane(t "p50"), mediane(u "p50"), "%.2f"), rapport(mediane(t "p99"), mediane(u "p99"), "%.2f"),
      etendue(a "debit"), etendue(u "debit"), etendue(t "debit")
  }
}' "$resultats"
