#!/usr/bin/env bash
# Benchmark of vaultmix against its write floor.
#
#   bench/run.sh BUILD_DIR [--runs N] [--warmup N] [--program EXE] [--also LABEL=EXE]...
#                [--no-null] [--decks "c reference"]
#
# BUILD_DIR is a configured build of this project (with the bench directory
# added). The script builds the program, the timing driver and the floors
# there, then for each deck (c: 1000 passes, the most output any run writes;
# reference: the bundled reference deck) prepares a temporary directory per
# command, checks that program and floor write the same bytes with the same
# system calls, times them interleaved (standard output to a file, then to
# /dev/null) and measures the program's peak resident memory.
#
#   --program EXE      time EXE instead of BUILD_DIR/vaultmix (it must write
#                      the same bytes), e.g. a build with other link flags
#   --also LABEL=EXE   time EXE too, in the same interleaved rounds
#   --no-null          skip the rounds with standard output to /dev/null
#
# Targets: program/floor ratio of the median wall times at most 1.10 on deck
# c, peak resident memory of the program under 4 MiB. The script reports;
# it does not fail on a missed target (the machine may be busy).
set -euo pipefail

usage() {
  sed -n '4,5p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd)
shift
runs=400
warmup=30
program=""
also=()
null_rounds=1
decks="c reference"
summary=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --program) program=$(realpath "$2"); shift 2 ;;
    --also) also+=("${2%%=*}" "$(realpath "${2#*=}")"); shift 2 ;;
    --no-null) null_rounds=0; shift ;;
    --decks) decks=$2; shift 2 ;;
    *) usage ;;
  esac
done

if ! cmake --build "$build" --target vaultmix vaultmix_bench >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  echo "run.sh: building vaultmix_bench failed (is add_subdirectory(bench) in the top CMakeLists.txt?)" >&2
  exit 1
fi
[ -n "$program" ] || program="$build/vaultmix"
timer="$build/bench/vaultmix_bench_timer"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vaultmix-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Runs EXE once in DIR with the files the timing driver uses; prints the status.
run_in() {
  local dir=$1 exe=$2 status=0
  (cd "$dir" && "$exe" </dev/null >console.txt 2>stderr.txt) || status=$?
  echo "$status"
}

# The system calls on the files, from the opening of the deck to the exit.
file_calls() {
  local dir=$1 exe=$2
  (cd "$dir" && strace -o "$dir/strace.txt" -e trace=openat,open,flock,read,write,ftruncate,close,exit_group \
     -s 0 "$exe" </dev/null >console.txt 2>stderr.txt) || true
  sed -n '/"vaultmix.dat"/,$p' "$dir/strace.txt"
}

# All system calls from exec to exit of EXE run in DIR.
count_calls() {
  (cd "$1" && strace -f -c -o "$1/count.txt" "$2" </dev/null >/dev/null 2>&1) || true
  awk '$NF == "total" {print $4}' "$1/count.txt"
}

echo "vaultmix benchmark against the write floor"
echo "program: $program"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo

for deck in $decks; do
  record="$build/bench/record_$deck"
  floor="$build/bench/vaultmix_floor_$deck"
  floor_static="$build/bench/vaultmix_floor_${deck}_static"
  [ -x "$floor" ] || { echo "run.sh: no floor for deck $deck" >&2; exit 1; }

  labels=(program floor)
  exes=("$program" "$floor")
  if [ -x "$floor_static" ]; then
    labels+=(floor-static)
    exes+=("$floor_static")
  fi
  for ((k = 0; k < ${#also[@]}; k += 2)); do
    labels+=("${also[k]}")
    exes+=("${also[k + 1]}")
  done

  commands=()
  for ((k = 0; k < ${#labels[@]}; ++k)); do
    dir="$tmp/$deck/${labels[k]}"
    mkdir -p "$dir"
    cp "$record/vaultmix.dat" "$dir/vaultmix.dat"
    commands+=("${labels[k]}" "$dir" "${exes[k]}")
  done

  echo "=== deck $deck ($(wc -l <"$record/vaultmix.out") report lines, $(wc -l <"$record/console.bin") console lines, exit status $(cat "$record/status.txt"))"

  # Same bytes and the same status as the recorded run, for every command.
  for ((k = 0; k < ${#labels[@]}; ++k)); do
    dir="$tmp/$deck/${labels[k]}"
    status=$(run_in "$dir" "${exes[k]}")
    if [ "$status" != "$(cat "$record/status.txt")" ] || ! cmp -s "$dir/vaultmix.out" "$record/vaultmix.out" ||
       ! cmp -s "$dir/console.txt" "$record/console.bin" || ! cmp -s "$dir/stderr.txt" "$record/stderr.bin"; then
      echo "run.sh: ${labels[k]} does not write what the recorded run wrote" >&2
      exit 1
    fi
  done
  echo "output: every command writes the recorded report, console and standard error bytes"

  # Same system calls on the files, in the same order (strace, if present).
  if command -v strace >/dev/null; then
    file_calls "$tmp/$deck/program" "$program" >"$tmp/$deck/program.calls"
    file_calls "$tmp/$deck/floor" "$floor" >"$tmp/$deck/floor.calls"
    if ! diff -q "$tmp/$deck/program.calls" "$tmp/$deck/floor.calls" >/dev/null; then
      echo "run.sh: the floor's file system calls differ from the program's:" >&2
      diff "$tmp/$deck/program.calls" "$tmp/$deck/floor.calls" | head -20 >&2
      exit 1
    fi
    echo "system calls: the same $(wc -l <"$tmp/$deck/floor.calls") calls on the files in the same order;" \
         "all calls from exec to exit: program $(count_calls "$tmp/$deck/program" "$program")," \
         "floor $(count_calls "$tmp/$deck/floor" "$floor")"
  else
    echo "system calls: not compared (no strace)"
  fi
  echo

  "$timer" --runs "$runs" --warmup "$warmup" --stdout file "${commands[@]}" | tee "$tmp/$deck/timing.txt"
  echo
  if [ "$null_rounds" = 1 ]; then
    "$timer" --runs "$runs" --warmup "$warmup" --stdout null "${commands[@]}"
    echo
  fi

  # Peak resident memory as /usr/bin/time reports it: the largest of a few runs.
  if [ -x /usr/bin/time ]; then
    for ((k = 0; k < ${#labels[@]}; ++k)); do
      dir="$tmp/$deck/${labels[k]}"
      peak=0
      for _ in 1 2 3 4 5; do
        (cd "$dir" && /usr/bin/time -v -o "$dir/time.txt" "${exes[k]}" </dev/null >/dev/null 2>&1) || true
        kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
        if [ "$kib" -gt "$peak" ]; then peak=$kib; fi
      done
      awk -v l="${labels[k]}" -v p="$peak" 'BEGIN { printf "peak resident memory %-14s %6d KiB (%.2f MiB)\n", l, p, p / 1024 }'
      if [ "$k" = 0 ]; then program_peak=$peak; fi
    done
  else
    echo "peak resident memory: /usr/bin/time missing (apt-get install time)"
  fi
  echo

  ratio=$(awk '/^ratio program\/floor:/ {print $5}' "$tmp/$deck/timing.txt")
  line="deck $deck: program/floor median wall ratio $ratio (standard output to a file)"
  if [ "$deck" = c ]; then
    line+=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.10 ? ", target <= 1.10 met" : ", target <= 1.10 MISSED") }')
  fi
  if [ -n "${program_peak:-}" ]; then
    line+="; program peak resident memory $program_peak KiB"
    line+=$(awk -v p="$program_peak" 'BEGIN { print (p < 4096 ? ", under 4 MiB" : ", NOT under 4 MiB") }')
  fi
  summary+=("$line")
done

echo "summary"
printf '  %s\n' "${summary[@]}"
