#!/usr/bin/env bash
# Speed of vaultmix-sweep --solve: a grid of solves of the textbook deck's
# free volume VCONT for a final pressure of 0.45 MPa, against the plain
# sweep of the same grid (one model run a case).
#
#   bench/solve.sh BUILD_DIR [SOLVES]
#
# SOLVES (default 10000) cases of a VPS x TCONT grid, solved on every core
# and on one thread, CSV to a file. Prints the summary's line (solutions and
# model runs a case), solves per second, and the model runs per second on
# one thread against the plain sweep's cases per second on a grid of the
# same decks 30 times as long.
set -euo pipefail

[ $# -ge 1 ] || { sed -n '6p' "$0" | sed 's/^# //' >&2; exit 2; }
build=$(cd "$1" && pwd)
solves=${2:-10000}
src=$(cd "$(dirname "$0")/.." && pwd)
deck="$src/examples/textbook/vaultmix.dat"
cmake --build "$build" -j2 --target vaultmix-sweep >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
rate() { awk -v n="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.0f", n / (t1 - t0) }'; }

n_vps=100
n_t=$(( (solves + n_vps - 1) / n_vps ))
total=$(( n_vps * n_t ))
cores=$(nproc)
grid=(VPS=20:400:$n_vps TCONT=10:60:$n_t)
solve=(--solve VCONT --target PTFIN=4.5e5)

t0=$(now); "$build/vaultmix-sweep" "${solve[@]}" -o "$work/all.csv" "$deck" "${grid[@]}" 2>"$work/all.err"; t1=$(now)
solve_all=$(rate "$total" "$t0" "$t1")
t0=$(now); "$build/vaultmix-sweep" "${solve[@]}" --threads 1 -o "$work/one.csv" "$deck" "${grid[@]}" 2>"$work/one.err"; t1=$(now)
solve_one=$(rate "$total" "$t0" "$t1")
cmp -s "$work/all.csv" "$work/one.csv" || { echo "thread counts disagree" >&2; exit 1; }
# The plain sweep on one thread, one model run a case, over a grid as long
# as the solves' model runs (30 values of TCONT for each solved one).
plain=$(( total * 30 ))
t0=$(now); "$build/vaultmix-sweep" --threads 1 -o "$work/plain.csv" "$deck" VPS=20:400:$n_vps TCONT=10:60:$(( n_t * 30 )) 2>"$work/plain.err"; t1=$(now)
plain_one=$(rate "$plain" "$t0" "$t1")
runs=$(tail -n 1 "$work/one.err" | sed -n 's/.*; \([0-9]*\) model runs.*/\1/p')

echo "machine: $cores cores; deck: examples/textbook/vaultmix.dat, VPS x TCONT grid, VCONT for PTFIN=4.5e5"
tail -n 1 "$work/all.err"
echo "vaultmix-sweep --solve, $total solves, $cores threads: $solve_all solves/s"
echo "vaultmix-sweep --solve, $total solves, 1 thread:   $solve_one solves/s"
awk -v r="$runs" -v n="$total" -v s="$solve_one" 'BEGIN { printf "  model runs per second in the solves, 1 thread: %.0f\n", s * r / n }'
echo "vaultmix-sweep, $plain cases of the same kind, 1 thread: $plain_one cases/s"
