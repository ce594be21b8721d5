#!/bin/sh
# The run command's tree (the relay alone): configured without the console's and the tests'
# packages, it builds the relay, its PAC evaluator and the language modules' builder, and
# nothing of the console, the tests, their peers or the benchmarks.
# Usage: construction_relais_seul.sh <cmake> <source tree>
set -eu
cmake=$1
source=$2
arbre=$(mktemp -d)
trap 'rm -rf "$arbre"' EXIT
"$cmake" -S "$source" -B "$arbre" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_UNITE=ON -DKV_RELAIS_SEUL=ON >/dev/null
commandes=$(ninja -C "$arbre" -t commands ponteral evaluateur_pac)
sorties=$(printf '%s\n' "$commandes" | grep -o -- ' -o [^ ]*' | sed 's/^ -o //')
for attendu in relay/ponteral relay/evaluateur_pac tools/module_langue; do
  printf '%s\n' "$sorties" | grep -qx "$attendu" || { echo "not built: $attendu"; exit 1; }
done
if printf '%s\n' "$sorties" | grep -E '^(console|tests|bench|platform/gui)/|^tools/[^/]*$' | grep -v '^tools/module_langue$'; then
  echo "built for the relay alone, and not the relay's"
  exit 1
fi
if printf '%s\n' "$commandes" | grep -q -i 'qt6\|gtest'; then
  echo "Qt or the test framework in the relay's build"
  exit 1
fi
