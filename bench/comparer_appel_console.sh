#!/usr/bin/env bash
# The console's call to the relay (bench_relay_console), one build against another, measured
# in pairs at the same time: each pair runs one case of both builds at once, each build's
# benchmark on a core of its own with its own build's relay on another, and the cores swap
# sides from one round to the next. Both programs of a pair see the machine as it is at that
# moment (the host's load, its clock, the other guests), which moves single runs by a third on
# a shared virtual machine; the ratio within a pair is what is compared.
#
#   bench/comparer_appel_console.sh --avant DIR [--build DIR] [--tours 30] [--repetitions 3]
#                                   [--duree 0.3] [--coeurs 10,11,12,13] [--sortie DIR]
#
# --avant DIR: the build compared against (its bench/bench_relay_console and relay/ponteral);
#   the same folder as --build measures a build against itself, the spread of the method.
# --build DIR (build): the build measured.
# --coeurs A,B,C,D: the benchmarks on A and B, their relays on C and D (A's on C).
# --tours N: rounds, each running the four cases in turn (local socket and TCP, the call waited
#   for and the call that completes later); a build with one form only (before the second
#   existed, or since the waited one went) runs it in both.
# --repetitions R, --duree S: Google Benchmark's repetitions and minimum time of one run.
# --sortie DIR: where the runs' JSON stay (by default a temporary folder, removed).
#
# The cores are kept awake for the whole run (/dev/cpu_dma_latency held at 0 µs, as root): a
# woken virtual CPU costs more than the call. Printed per case: each build's median over its
# runs, the median of the pairs' ratios with its 90 % interval (the pairs resampled), their
# range, and the median ratio of the benchmark process's CPU time per call.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
build="$racine/build"
avant=""
tours=30
repetitions=3
duree=0.3
coeurs=10,11,12,13
sortie=""
while [ $# -gt 0 ]; do
  case "$1" in
    --avant) avant=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --tours) tours=$2; shift 2 ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --duree) duree=$2; shift 2 ;;
    --coeurs) coeurs=$2; shift 2 ;;
    --sortie) sortie=$2; shift 2 ;;
    *) echo "option inconnue : $1" >&2; exit 2 ;;
  esac
done
[ -n "$avant" ] || { echo "--avant DIR : le build comparé est exigé" >&2; exit 2; }
build=$(cd "$build" && pwd)
avant=$(cd "$avant" && pwd)
IFS=, read -r banc1 banc2 relais1 relais2 <<< "$coeurs"
[ -n "${relais2:-}" ] || { echo "--coeurs : quatre cœurs, A,B,C,D" >&2; exit 2; }
for d in "$build" "$avant"; do
  for p in bench/bench_relay_console relay/ponteral; do
    [ -x "$d/$p" ] || { echo "$d/$p absent (ninja -C $d bench_relay_console ponteral)" >&2; exit 1; }
  done
done

travail=$(mktemp -d /tmp/comparer_appel_console.XXXXXX)
[ -n "$sortie" ] && mkdir -p "$sortie" || sortie="$travail/runs"
mkdir -p "$sortie"
pid_eveil=""
nettoyer() {
  if [ -n "$pid_eveil" ]; then kill "$pid_eveil" 2> /dev/null || true; wait "$pid_eveil" 2> /dev/null || true; fi
  rm -rf "$travail"
}
trap nettoyer EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -w /dev/cpu_dma_latency ] && (exec 3> /dev/cpu_dma_latency) 2> /dev/null; then
  bash -c 'exec 3> /dev/cpu_dma_latency && printf "\x00\x00\x00\x00" >&3 &&
           while kill -0 '"$$"' 2> /dev/null; do sleep 1; done' &
  pid_eveil=$!
  eveil="/dev/cpu_dma_latency tenu à 0 µs"
else
  echo "/dev/cpu_dma_latency ne s'ouvre pas (il faut être root) : cœurs laissés sans maintien d'éveil." >&2
  eveil="aucun"
fi

# The relay a benchmark starts (PONTERAL) is its build's, pinned on its core by a wrapper that
# execs it: the benchmark still holds the relay's own process.
for cote in build avant; do
  for c in "$relais1" "$relais2"; do
    printf '#!/bin/sh\nexec taskset -c %s %q "$@"\n' "$c" "${!cote}/relay/ponteral" > "$travail/relais-$cote-$c"
    chmod +x "$travail/relais-$cote-$c"
  done
done

# A build whose benchmark has one form only runs it for both.
filtre() { # build case(TF)
  local t=${2:0:1} f=${2:1:1} liste
  liste=$("$1/bench/bench_relay_console" --benchmark_list_tests)
  if grep -q "^BM_AppelConsoleRelais/$t/$f/" <<< "$liste"; then
    echo "^BM_AppelConsoleRelais/$t/$f/real_time\$"
  else
    echo "^BM_AppelConsoleRelais/$t/real_time\$"
  fi
}
declare -A filtres
for cote in build avant; do
  for c in 00 01 10 11; do filtres[$cote$c]=$(filtre "${!cote}" "$c"); done
done

lancer() { # side case round bench-core relay-core
  local d=${!1}
  (cd "$d/bench" && PONTERAL="$travail/relais-$1-$5" taskset -c "$4" ./bench_relay_console \
    --benchmark_filter="${filtres[$1$2]}" --benchmark_repetitions="$repetitions" --benchmark_min_time="$duree" \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$sortie/$1-$2-$3.json" 2> "$sortie/$1-$2-$3.err")
}

commit() { git -C "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")" rev-parse --short HEAD 2> /dev/null || echo "?"; }
echo "build   $build ($(commit "$build"))"
echo "avant   $avant ($(commit "$avant"))"
echo "cœurs   bancs $banc1 et $banc2, relais $relais1 et $relais2 (échangés à chaque tour) ; éveil : $eveil"
echo "début   $(date -u '+%F %T') UTC, charge $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$tours"); do
  for c in 00 01 10 11; do
    for _ in 1 2; do
      if ((i % 2)); then
        lancer build "$c" "$i" "$banc1" "$relais1" & p1=$!
        lancer avant "$c" "$i" "$banc2" "$relais2" & p2=$!
      else
        lancer build "$c" "$i" "$banc2" "$relais2" & p1=$!
        lancer avant "$c" "$i" "$banc1" "$relais1" & p2=$!
      fi
      r=0
      wait "$p1" || r=1
      wait "$p2" || r=1
      # Both benchmarks pick a free port at once: seldom the same; the pair is run again.
      [ "$r" = 0 ] && break
      echo "tour $i cas $c : une exécution a échoué ($(cat "$sortie"/*-"$c-$i".err | tail -1)), reprise" >&2
    done
  done
done
echo "fin     $(date -u '+%F %T') UTC, charge $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$sortie" << 'EOF'
import collections, glob, json, random, re, statistics as st, sys
temps = collections.defaultdict(dict)
cpu = collections.defaultdict(dict)
for f in glob.glob(sys.argv[1] + '/*.json'):
    cote, cas, tour = re.match(r'.*/(\w+)-(\d\d)-(\d+)\.json$', f).groups()
    try:
        runs = json.load(open(f))['benchmarks']
    except (ValueError, KeyError):
        continue
    for b in runs:
        if b.get('aggregate_name') != 'median':
            continue
        k = 1 if b['time_unit'] == 'us' else 1e-3
        temps[(cas, cote)][int(tour)] = b['real_time'] * k
        cpu[(cas, cote)][int(tour)] = b['cpu_time'] * k
noms = {'00': 'socket local, attendu', '01': 'socket local, plus tard', '10': 'TCP, attendu', '11': 'TCP, plus tard'}
random.seed(1)
print(f"{'cas':26}{'build':>10}{'avant':>10}{'paires':>9}{'90 %':>16}{'étendue':>14}{'n':>4}{'CPU banc':>10}")
for cas in sorted(noms):
    a, b = temps.get((cas, 'build'), {}), temps.get((cas, 'avant'), {})
    tours = sorted(set(a) & set(b))
    if not tours:
        print(f"{noms[cas]:26} aucune paire complète")
        continue
    r = sorted(a[t] / b[t] for t in tours)
    tirages = sorted(st.median(random.choices(r, k=len(r))) for _ in range(2000))
    rc = st.median(cpu[(cas, 'build')][t] / cpu[(cas, 'avant')][t] for t in tours)
    print(f"{noms[cas]:26}{st.median(a.values()):8.2f}µs{st.median(b.values()):8.2f}µs{st.median(r):9.3f}"
          f"{tirages[100]:9.3f}–{tirages[1900]:.3f}{r[0]:8.2f}–{r[-1]:.2f}{len(r):4}{rc:10.3f}")
EOF
