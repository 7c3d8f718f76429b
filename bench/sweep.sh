#!/usr/bin/env bash
# Throughput of vaultmix-sweep against its compute floor and against running
# vaultmix once per case directory, on the bundled reference deck.
#
#   bench/sweep.sh BUILD_DIR [CASES] [DIRS]
#
# CASES (default 1000000) cases of a VPS x TCONT grid through vaultmix-sweep
# on every core and on one thread, CSV to a new file, and through the
# compute floor (bench/sweep_floor.cpp: the same cases' searches on as many
# threads, results summed, nothing formatted or written); the best wall and
# CPU times of ROUNDS (default 5) interleaved runs each. DIRS (default 500)
# case directories with the same kind of decks, vaultmix run in each by a
# shell loop and by xargs -P on every core. Prints cases per second and the
# ratios.
set -euo pipefail

[ $# -ge 1 ] || { sed -n '5p' "$0" | sed 's/^# //' >&2; exit 2; }
build=$(cd "$1" && pwd)
cases=${2:-1000000}
dirs=${3:-500}
src=$(cd "$(dirname "$0")/.." && pwd)
deck="$src/examples/reference/vaultmix.dat"
cmake --build "$build" -j2 --target vaultmix vaultmix-sweep vaultmix_sweep_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
rate() { awk -v n="$1" -v t0="$2" -v t1="$3" 'BEGIN { printf "%.0f", n / (t1 - t0) }'; }

n_vps=1000
n_t=$(( (cases + n_vps - 1) / n_vps ))
total=$(( n_vps * n_t ))
cores=$(nproc)

# One timed run of a command: "wall cpu" in seconds, CPU being user +
# system time (which other load inflates less than wall time). A run that
# fails ends the benchmark: its time would be no measure of the study.
timed() {
  local t
  t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 ) || {
    echo "sweep.sh: failed: $*" >&2
    exit 1
  }
  awk -v t="$t" 'BEGIN { split(t, f, " "); print f[1], f[2] + f[3] }'
}
# Keeps the least wall and the least CPU time seen for a name.
declare -A best_wall best_cpu
keep() {
  local name=$1 wall cpu
  read -r wall cpu <<<"$2"
  best_wall[$name]=$(awk -v b="${best_wall[$name]:-}" -v x="$wall" 'BEGIN { print (b == "" || x < b) ? x : b }')
  best_cpu[$name]=$(awk -v b="${best_cpu[$name]:-}" -v x="$cpu" 'BEGIN { print (b == "" || x < b) ? x : b }')
}
# ROUNDS rounds of the four runs in turn, so that a slower or faster spell of
# the machine falls on the sweep and its floor alike. Each sweep writes a new
# CSV file (the old one is removed untimed): overwriting a file of this size
# costs more, as ext4 writes a file emptied and written again back at its
# close.
grid=("$deck" VPS=10:1500:$n_vps TCONT=10:60:$n_t)
rounds=${ROUNDS:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "sweep.sh: ROUNDS must be a whole number from 1" >&2; exit 2; }
for _ in $(seq "$rounds"); do
  rm -f "$work/all.csv" "$work/one.csv"
  t=$(timed "$build/vaultmix-sweep" --threads "$cores" -o "$work/all.csv" "${grid[@]}")
  keep s_all "$t"
  t=$(timed "$build/bench/vaultmix_sweep_floor" "$cores" "${grid[@]}")
  keep f_all "$t"
  t=$(timed "$build/vaultmix-sweep" --threads 1 -o "$work/one.csv" "${grid[@]}")
  keep s_one "$t"
  t=$(timed "$build/bench/vaultmix_sweep_floor" 1 "${grid[@]}")
  keep f_one "$t"
done
s_all=${best_wall[s_all]} c_s_all=${best_cpu[s_all]}
s_one=${best_wall[s_one]} c_s_one=${best_cpu[s_one]}
f_all=${best_wall[f_all]} c_f_all=${best_cpu[f_all]}
f_one=${best_wall[f_one]} c_f_one=${best_cpu[f_one]}
sweep_all=$(rate "$total" 0 "$s_all")
sweep_one=$(rate "$total" 0 "$s_one")
cmp -s "$work/all.csv" "$work/one.csv" || { echo "thread counts disagree" >&2; exit 1; }

# The first DIRS rows of the study as case directories.
sed -n "2,$((dirs + 1))p" "$work/all.csv" | awk -F, -v w="$work" '{
  d = sprintf("%s/case%06d", w, NR); system("mkdir " d)
  printf "Containment\n%s %s %s %s\nPrimary system\n%s %s %s\n", $1, $2, $3, $4, $5, $6, $7 > (d "/vaultmix.dat")
  close(d "/vaultmix.dat") }'
t0=$(now)
for d in "$work"/case*; do (cd "$d" && "$build/vaultmix" >/dev/null 2>&1) || true; done
t1=$(now)
dir_loop=$(rate "$dirs" "$t0" "$t1")
t0=$(now)
printf '%s\n' "$work"/case* | xargs -P "$cores" -I{} sh -c 'cd "$1" && "$2" >/dev/null 2>&1 || true' _ {} "$build/vaultmix"
t1=$(now)
dir_par=$(rate "$dirs" "$t0" "$t1")

echo "machine: $cores cores; deck: examples/reference/vaultmix.dat, VPS x TCONT grid"
echo "vaultmix-sweep, $total cases, $cores threads: $sweep_all cases/s"
echo "vaultmix-sweep, $total cases, 1 thread:   $sweep_one cases/s"
echo "compute floor, $total cases, $cores threads:  $(rate "$total" 0 "$f_all") cases/s"
echo "compute floor, $total cases, 1 thread:    $(rate "$total" 0 "$f_one") cases/s"
awk -v s="$s_all" -v f="$f_all" -v cs="$c_s_all" -v cf="$c_f_all" -v c="$cores" \
  'BEGIN { printf "ratio to the compute floor, %d threads: wall %.2f, CPU %.2f\n", c, s / f, cs / cf }'
awk -v s="$s_one" -v f="$f_one" -v cs="$c_s_one" -v cf="$c_f_one" \
  'BEGIN { printf "ratio to the compute floor, 1 thread:  wall %.2f, CPU %.2f\n", s / f, cs / cf }'
echo "vaultmix per directory, $dirs cases, shell loop:       $dir_loop cases/s"
echo "vaultmix per directory, $dirs cases, xargs -P $cores:  $dir_par cases/s"
awk -v a="$sweep_all" -v b="$dir_par" 'BEGIN { printf "ratio, every core both ways: %.0f\n", a / b }'
