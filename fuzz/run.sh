#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, -DVAULTMIX_FUZZ=ON) in BUILD_DIR and runs
# each for a third of SECONDS on a copy of its seed corpus with its
# dictionary: deck_fuzzer (decks in memory, up to 4 KB), channel_fuzzer
# (the deck channel on a memfd or a pipe against memory, up to 64 KB) and
# case_fuzzer (case files in memory, up to 4 KB).
#
#   fuzz/run.sh [BUILD_DIR [SECONDS]]     defaults: build-fuzz 120
#
# Exits non-zero when the build fails or a run finds anything; reproducers
# land in BUILD_DIR/findings/ (replay: BUILD_DIR/fuzz/deck_fuzzer FILE).
# Needs clang-14 and libclang-rt-14-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${2:-120}"
# libFuzzer takes a time of 0 as "no limit".
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz/run.sh: SECONDS must be a positive whole number" >&2; exit 2; }

cmake -S . -B "$build" -DVAULTMIX_FUZZ=ON -DVAULTMIX_TESTS=OFF \
    -DCMAKE_C_COMPILER="${FUZZ_CC:-clang-14}" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" >/dev/null
cmake --build "$build" -j2 --target deck_fuzzer channel_fuzzer case_fuzzer

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
third=$(( seconds / 3 > 0 ? seconds / 3 : 1 ))
status=0
for run in deck_fuzzer:4096:corpus:deck channel_fuzzer:65536:corpus:deck case_fuzzer:4096:case_corpus:case; do
    IFS=: read -r name max_len seeds dict <<<"$run"
    # A fresh copy: the fuzzer adds what it finds to its working corpus.
    corpus="$build/corpus-$name"
    rm -rf "$corpus"
    cp -r "fuzz/$seeds" "$corpus"
    echo "fuzz/run.sh: fuzzing $name for ${third}s"
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" "$build/fuzz/$name" "$corpus" \
        -dict="fuzz/$dict.dict" -max_total_time="$third" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 || status=$?
done

if [ -n "$(ls -A "$findings")" ] || [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh: a fuzzer exited with status $status; findings in $findings:" >&2
    ls -l "$findings" >&2
    exit 1
fi
echo "fuzz/run.sh: no findings"
