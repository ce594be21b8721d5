#!/usr/bin/env bash
# Active clients beside idle ones against the same active clients alone, on the relay at each
# loop count asked: in each repetition, for each K, charge_relais alone (N active) then with the
# idle clients (N active beside I idle, greeted first), so that each pair ran side by side. Prints
# each run, then per K the medians and ranges of the throughput and of the relay's CPU per
# 100,000 round trips, and the ratios with idle / alone taken pair by pair.
#
#   bench/comparer_inactifs.sh [--build DIR] [--connexions 8] [--inactifs 10000] [--boucles "1 4"]
#                              [--runs 3] [--duree 5] [--coeurs LISTE] [--ponteral CHEMIN]
#
# --coeurs: the cores everything started here runs on (taskset -c syntax), by default this
# script's. The idle vCPUs are kept polling for the run (/dev/cpu_dma_latency held at 0, as root;
# said when it cannot be). The load of the machine is printed at the start and the end.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
build=$racine/build
connexions=8
inactifs=10000
boucles="1 4"
runs=3
duree=5
coeurs=""
ponteral=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --connexions) connexions=$2; shift 2 ;;
    --inactifs) inactifs=$2; shift 2 ;;
    --boucles) boucles=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --duree) duree=$2; shift 2 ;;
    --coeurs) coeurs=$2; shift 2 ;;
    --ponteral) ponteral=(--ponteral "$2"); shift 2 ;;
    *) echo "option inconnue : $1" >&2; exit 2 ;;
  esac
done
outil=$build/tools/charge_relais
[ -x "$outil" ] || { echo "$outil introuvable : cmake --build $build --target charge_relais" >&2; exit 1; }
if [ -n "$coeurs" ]; then
  taskset -pc "$coeurs" $$ > /dev/null || { echo "--coeurs $coeurs : taskset refuse" >&2; exit 2; }
fi
ulimit -n "$(ulimit -Hn)" 2> /dev/null || true

pid_eveil=""
travail=$(mktemp -d /tmp/comparer_inactifs.XXXXXX)
nettoyer() {
  [ -n "$pid_eveil" ] && { kill "$pid_eveil" 2> /dev/null || true; wait "$pid_eveil" 2> /dev/null || true; }
  rm -rf "$travail"
}
trap nettoyer EXIT
if [ -w /dev/cpu_dma_latency ] && (exec 3> /dev/cpu_dma_latency) 2> /dev/null; then
  bash -c 'exec 3> /dev/cpu_dma_latency && printf "\x00\x00\x00\x00" >&3 &&
           while kill -0 '"$$"' 2> /dev/null; do sleep 1; done' &
  pid_eveil=$!
  echo "maintien d'éveil : /dev/cpu_dma_latency tenu à 0 µs"
else
  echo "maintien d'éveil : aucun (/dev/cpu_dma_latency ne s'ouvre pas)" >&2
fi
echo "cœurs : $(awk '/^Cpus_allowed_list:/ {print $2}' /proc/$$/status) ; $connexions actifs, $inactifs inactifs, boucles : $boucles"
echo "charge de la machine au début (/proc/loadavg) : $(cat /proc/loadavg)"

resultats=$travail/resultats
: > "$resultats"
for r in $(seq "$runs"); do
  for k in $boucles; do
    for i in 0 "$inactifs"; do
      if sortie=$("$outil" --cas relais --boucles "$k" --connexions "$connexions" --inactifs "$i" --duree "$duree" "${ponteral[@]}" 2>&1); then
        ligne=$(printf '%s\n' "$sortie" | grep '^RESULTAT ' | head -1)
        echo "k=$k inactifs=$i run=$r ${ligne#RESULTAT }" >> "$resultats"
        printf 'K=%s inactifs=%-6s essai %s : %s\n' "$k" "$i" "$r" "${ligne#RESULTAT }"
      else
        printf 'K=%s inactifs=%s essai %s : échec\n%s\n' "$k" "$i" "$r" "$sortie" >&2
      fi
    done
  done
done
echo "charge de la machine à la fin (/proc/loadavg) : $(cat /proc/loadavg)"
echo

awk -v liste="$boucles" -v inactifs="$inactifs" '
function tri(t, n,   i, j, x) { for (i = 2; i <= n; i++) { x = t[i]; for (j = i - 1; j >= 1 && t[j] > x; j--) t[j + 1] = t[j]; t[j + 1] = x } }
function resume(cle,   n, i, t, m, f) {
  n = nb[cle]
  if (n == 0) return "-"
  for (i = 1; i <= n; i++) t[i] = v[cle, i]
  tri(t, n)
  m = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
  f = m >= 100 ? "%.0f" : "%.2f"
  return sprintf(f " (" f " – " f ")", m, t[1], t[n])
}
{
  for (i = 1; i <= NF; i++) { split($i, kv, "="); c[kv[1]] = kv[2] }
  cle = c["k"] SUBSEP c["inactifs"]
  d[cle, c["run"]] = c["debit"]; u[cle, c["run"]] = c["cpu_processus"]
  if (c["run"] > runs) runs = c["run"]
}
END {
  nk = split(liste, ks, " ")
  printf "%-3s %-26s %-26s %-26s %-26s %-22s %-22s\n", "K", "a-r/s seuls", "a-r/s avec inactifs", "CPU/100k seuls", "CPU/100k avec", "débit avec / seuls", "CPU avec / seuls"
  for (j = 1; j <= nk; j++) {
    k = ks[j]; s = k SUBSEP 0; a = k SUBSEP inactifs
    for (r = 1; r <= runs; r++) {
      if ((s, r) in d) v["ds" k, ++nb["ds" k]] = d[s, r]
      if ((a, r) in d) v["da" k, ++nb["da" k]] = d[a, r]
      if ((s, r) in u) v["us" k, ++nb["us" k]] = u[s, r]
      if ((a, r) in u) v["ua" k, ++nb["ua" k]] = u[a, r]
      if (((s, r) in d) && ((a, r) in d) && d[s, r] > 0) v["rd" k, ++nb["rd" k]] = d[a, r] / d[s, r]
      if (((s, r) in u) && ((a, r) in u) && u[s, r] > 0) v["ru" k, ++nb["ru" k]] = u[a, r] / u[s, r]
    }
    printf "%-3s %-26s %-26s %-26s %-26s %-22s %-22s\n", k, resume("ds" k), resume("da" k), resume("us" k), resume("ua" k), resume("rd" k), resume("ru" k)
  }
}' "$resultats"
