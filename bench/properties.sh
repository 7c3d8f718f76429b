#!/usr/bin/env bash
# The cost of the IF97 property set against the fits, side by side in one
# call.
#
#   bench/properties.sh BUILD_DIR [--runs N] [--rounds R] [CASES]
#
# 1. One run of the reference deck and of deck C (the golden deck that ends
#    at the fits' switch at 100 degC) with --properties if97 and with the
#    fits: the four commands interleaved in shuffled rounds of the timer
#    (300 by default); ratio if97 / fits of the medians of wall and CPU
#    time. Goal: at most 1.10 on each deck.
# 2. vaultmix-sweep on a VPS x TCONT grid of CASES cases (default 1000000)
#    of the reference deck on 2 threads, and --solve VCONT for PTFIN=4.5e5
#    on a 10,000-case grid of the textbook deck, each with both sets,
#    alternating fits and if97 for R rounds (default 5): the median cases
#    (solves) per second; ratio if97 / fits. Goal: at least 0.8.
# Ends with the figures as a Markdown table, the README's.
set -euo pipefail

[ $# -ge 1 ] || { sed -n '5p' "$0" | sed 's/^# //' >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
runs=300
rounds=5
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
if [ "${1:-}" = --rounds ]; then rounds=$2; shift 2; fi
cases=${1:-1000000}
src=$(cd "$(dirname "$0")/.." && pwd)
reference="$src/examples/reference/vaultmix.dat"
deck_c="$src/tests/e2e/golden/C.dat"
textbook="$src/examples/textbook/vaultmix.dat"
cmake --build "$build" -j2 --target vaultmix vaultmix-sweep vaultmix_bench_timer >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in ref-if97 ref-fits C-if97 C-fits; do mkdir "$work/$d"; done
cp "$reference" "$work/ref-if97/vaultmix.dat"
cp "$reference" "$work/ref-fits/vaultmix.dat"
cp "$deck_c" "$work/C-if97/vaultmix.dat"
cp "$deck_c" "$work/C-fits/vaultmix.dat"

echo "=== one run: the reference deck and deck C, each set, interleaved"
"$build/bench/vaultmix_bench_timer" --runs "$runs" --stdout null \
  ref-if97 "$work/ref-if97" "$build/vaultmix --properties if97" ref-fits "$work/ref-fits" "$build/vaultmix" \
  C-if97 "$work/C-if97" "$build/vaultmix --properties if97" C-fits "$work/C-fits" "$build/vaultmix" |
  tee "$work/timer.txt"
# Column 2 of the timer's table is the median wall time, column 5 the CPU's.
median() { awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$work/timer.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

now() { date +%s.%N; }
rate() { awk -v n="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.0f", n / (t1 - t0) }'; }
median_of() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# times_per_second LABEL N ARGS...: R rounds of vaultmix-sweep ARGS with
# each set, alternating; sets rate_fits and rate_if97 to the median rates.
times_per_second() {
  local label=$1 n=$2
  shift 2
  local fits=() if97=() t0 t1 set
  for ((r = 0; r < rounds; r++)); do
    for set in fits if97; do
      t0=$(now)
      "$build/vaultmix-sweep" --properties $set --threads 2 -o "$work/$set.csv" "$@" 2>"$work/$set.err"
      t1=$(now)
      if [ $set = fits ]; then fits+=("$(rate "$n" "$t0" "$t1")"); else if97+=("$(rate "$n" "$t0" "$t1")"); fi
    done
  done
  rate_fits=$(median_of "${fits[@]}")
  rate_if97=$(median_of "${if97[@]}")
  echo "$label: fits ${fits[*]}; if97 ${if97[*]} (medians $rate_fits, $rate_if97)"
}

n_vps=1000
n_t=$(( (cases + n_vps - 1) / n_vps ))
total=$(( n_vps * n_t ))
echo
echo "=== vaultmix-sweep, 2 threads, $rounds rounds of each set, alternating"
times_per_second "study of $total cases" "$total" "$reference" VPS=10:1500:$n_vps TCONT=10:60:$n_t
study_fits=$rate_fits study_if97=$rate_if97
times_per_second "solve of 10000 cases" 10000 --solve VCONT --target PTFIN=4.5e5 "$textbook" VPS=20:400:100 TCONT=10:60:100
solve_fits=$rate_fits solve_if97=$rate_if97
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average: $load"

echo
echo "| | fits | if97 | if97 / fits | goal |"
echo "|---|---|---|---|---|"
for deck in ref C; do
  name=$([ $deck = ref ] && echo "reference deck" || echo "deck C")
  fw=$(median $deck-fits 2) iw=$(median $deck-if97 2) fc=$(median $deck-fits 5) ic=$(median $deck-if97 5)
  echo "| one run, $name, median wall time | $fw us | $iw us | $(ratio "$iw" "$fw") | at most 1.10 |"
  echo "| one run, $name, median CPU time | $fc us | $ic us | $(ratio "$ic" "$fc") | |"
done
echo "| study of $total cases, 2 threads | $study_fits cases/s | $study_if97 cases/s | $(ratio "$study_if97" "$study_fits") | at least 0.8 |"
echo "| \`--solve\` of 10,000 cases, 2 threads | $solve_fits solves/s | $solve_if97 solves/s | $(ratio "$solve_if97" "$solve_fits") | at least 0.8 |"
echo
echo "$runs rounds of single runs, $rounds of each study; load average $load"
