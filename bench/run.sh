#!/usr/bin/env bash
# Times vaultmix against its static write floor on deck C (1000 passes, the
# most output a run writes) and on the reference deck:
#   bench/run.sh BUILD_DIR [--runs N] [--stdout file|null]
# BUILD_DIR is a configured build of this project; the options go to the
# timer. Wall-time ratios on a shared machine move by a few hundredths from
# one call to the next: compare figures from the same call.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/run.sh BUILD_DIR [--runs N] [--stdout file|null]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
cmake --build "$build" --target vaultmix_bench >"$build/bench-build.log" 2>&1 || {
  cat "$build/bench-build.log" >&2
  exit 1
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vaultmix-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

for deck in c reference; do
  record=$build/bench/record_$deck
  args=()
  for who in program floor; do
    exe=$build/vaultmix
    [ "$who" = floor ] && exe=$build/bench/vaultmix_floor_$deck
    dir=$tmp/$deck/$who
    mkdir -p "$dir"
    cp "$record/vaultmix.dat" "$dir/"
    # Both must write what the recorded run wrote, with its status.
    status=0
    (cd "$dir" && "$exe" </dev/null >console.txt 2>stderr.txt) || status=$?
    if ! cmp -s "$dir/vaultmix.out" "$record/vaultmix.out" || ! cmp -s "$dir/console.txt" "$record/console.bin" ||
       ! cmp -s "$dir/stderr.txt" "$record/stderr.bin" || ! grep -q "FLOOR_STATUS = $status " "$record/writes.inc"; then
      echo "run.sh: $who does not write what the recorded run wrote on deck $deck" >&2
      exit 1
    fi
    args+=("$who" "$dir" "$exe")
  done
  echo "=== deck $deck: $(wc -l <"$record/vaultmix.out") report lines, $(wc -l <"$record/console.bin") console lines"
  "$build/bench/vaultmix_bench_timer" "$@" "${args[@]}"
  echo
done
