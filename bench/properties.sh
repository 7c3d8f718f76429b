#!/usr/bin/env bash
# The cost of the IF97 property set against the fits, on the bundled
# reference deck.
#
#   bench/properties.sh BUILD_DIR [--runs N] [CASES]
#
# A vaultmix run with --properties if97 against a plain run (the fits):
# interleaved, shuffled rounds of the timer (300 by default), medians of
# wall and CPU time and their ratio; the goal is at most 1.5. Then
# vaultmix-sweep with each set on a VPS x TCONT grid of CASES cases (default
# 1000000) on every core, CSV to a file: cases per second; the goal for
# if97 is above 100,000.
set -euo pipefail

[ $# -ge 1 ] || { sed -n '5p' "$0" | sed 's/^# //' >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
runs=300
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
cases=${1:-1000000}
src=$(cd "$(dirname "$0")/.." && pwd)
deck="$src/examples/reference/vaultmix.dat"
cmake --build "$build" -j2 --target vaultmix vaultmix-sweep vaultmix_bench_timer >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fits" "$work/if97"
cp "$deck" "$work/fits/"
cp "$deck" "$work/if97/"
echo "=== one run, reference deck: if97 first, the fits second (ratio = if97 / fits)"
"$build/bench/vaultmix_bench_timer" --runs "$runs" --stdout null \
  if97 "$work/if97" "$build/vaultmix --properties if97" fits "$work/fits" "$build/vaultmix"

now() { date +%s.%N; }
rate() { awk -v n="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.0f", n / (t1 - t0) }'; }
n_vps=1000
n_t=$(( (cases + n_vps - 1) / n_vps ))
total=$(( n_vps * n_t ))
echo
echo "=== vaultmix-sweep, $total cases (VPS x TCONT grid), $(nproc) threads"
for set in fits if97; do
  t0=$(now)
  "$build/vaultmix-sweep" --properties $set -o "$work/$set.csv" "$deck" VPS=10:1500:$n_vps TCONT=10:60:$n_t 2>/dev/null
  t1=$(now)
  converged=$(grep -c ',converged,' "$work/$set.csv" || true)
  echo "$set: $(rate "$total" "$t0" "$t1") cases/s ($converged converged)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
