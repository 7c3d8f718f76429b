#!/usr/bin/env bash
# Builds the two fuzz targets with clang 14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for half the time on a copy of
# the seed corpus, one process at a time:
#   deck_fuzzer     the deck reader, start-up and search on decks in memory
#                   (inputs up to 4 KB);
#   channel_fuzzer  the channel's own line reader on a memfd or a pipe,
#                   against the same bytes split in memory (inputs up to
#                   64 KB; built with a 61-byte block and a 777-byte line
#                   limit so that block edges and cut lines are reached).
#
#   fuzz/run.sh [BUILD_DIR [SECONDS]]     defaults: build-fuzz 120
#
# Relative paths are taken from the repository root. Crash, timeout and
# out-of-memory reproducers land in BUILD_DIR/findings/; the script exits
# non-zero when a build fails or a run finds anything. Replay one
# reproducer with: BUILD_DIR/deck_fuzzer BUILD_DIR/findings/crash-...
# (or channel_fuzzer for a file that its run left).
#
# Needs clang-14 and libclang-rt-14-dev (libFuzzer's runtime and the
# sanitizer runtimes); the latter is only a recommendation of clang-14, so an
# install without recommends lacks it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

build="${1:-build-fuzz}"
seconds="${2:-120}"
cxx="${FUZZ_CXX:-clang++-14}"

# libFuzzer takes a time of 0 as "no limit".
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz/run.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
    exit 2
fi

if ! command -v "$cxx" >/dev/null; then
    echo "fuzz/run.sh: $cxx not found (apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 2
fi
runtime_dir="$("$cxx" --print-runtime-dir)"
if [ ! -f "$runtime_dir/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "fuzz/run.sh: libFuzzer runtime missing in $runtime_dir (apt-get install libclang-rt-14-dev)" >&2
    exit 2
fi

mkdir -p "$build"
build="$(cd "$build" && pwd)"

echo "fuzz/run.sh: building $build/deck_fuzzer"
"$cxx" -std=c++20 -O1 -g -ffp-contract=off -I src \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -fno-omit-frame-pointer \
    -o "$build/deck_fuzzer" \
    fuzz/deck_fuzzer.cpp \
    src/report/*.cpp src/model/*.cpp src/run/deck_reader.cpp src/run/startup.cpp

echo "fuzz/run.sh: building $build/channel_fuzzer"
gcc_dir=/usr/lib/gcc/x86_64-linux-gnu/12
"$cxx" -std=c++20 -O1 -g -ffp-contract=off -I src -I "$gcc_dir/include" \
    -DVAULTMIX_DECK_BLOCK=61 -DVAULTMIX_DECK_LINE_LIMIT=777 \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -fno-omit-frame-pointer \
    -o "$build/channel_fuzzer" \
    fuzz/channel_fuzzer.cpp \
    src/report/*.cpp src/model/*.cpp src/run/channels.cpp src/run/deck_reader.cpp \
    src/run/diagnostics.cpp src/run/platform.cpp src/run/startup.cpp src/run/traceback.cpp \
    "$gcc_dir/libbacktrace.a" -ldl

# The fuzzer adds what it finds to its working corpus: a fresh copy, so the
# seeds in the repository stay as they are.
corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp fuzz/corpus/* "$corpus/"

# Tokens of the deck syntax, for the mutator.
dict="$build/deck.dict"
cat >"$dict" <<'EOF'
"\x0d\x0a"
"\x0a"
"\x09"
","
",,"
"/"
"*"
"2*"
"4*"
"'"
"\""
"''"
"."
".T"
".TRUE."
".F"
"F"
"T"
"E"
"e"
"D"
"d"
"Q"
"q"
"E+"
"E-"
"D-"
"+"
"-"
"1E-400"
"1E400"
"1.0E308"
"4.9E-324"
"0.0"
"273.15"
"200.0"
"5.0"
"50000.0"
"1.01E5"
"1.3E-3"
"1.25E6"
EOF

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"

# Half the time each, at least a second.
half=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
status=0
run_target() {  # NAME MAX_LEN
    local corpus_copy="$build/corpus-$1"
    rm -rf "$corpus_copy"
    cp -r "$corpus" "$corpus_copy"
    echo "fuzz/run.sh: fuzzing $1 for ${half}s"
    ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$build/$1" "$corpus_copy" \
        -dict="$dict" \
        -max_total_time="$half" \
        -max_len="$2" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" \
        -print_final_stats=1 || status=$?
}
run_target deck_fuzzer 4096
run_target channel_fuzzer 65536

if [ -n "$(ls -A "$findings")" ]; then
    echo "fuzz/run.sh: findings in $findings:" >&2
    ls -l "$findings" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh: fuzzer exited with status $status" >&2
    exit "$status"
fi
echo "fuzz/run.sh: no findings"
