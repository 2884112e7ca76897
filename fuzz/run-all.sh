#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each one over its seed corpus for SECONDS
# (default 600), as many at once as the machine has cores (JOBS); with TARGETs named
# (`fuzz/run-all.sh 60 media_file wave_file`, the "fuzz_" may be left out) only those are built
# and run. Each target runs with -timeout=10 -rss_limit_mb=2048, -max_len of its longest seed when
# that is over libFuzzer's 1 MiB, and then the options its declaration in fuzz/CMakeLists.txt adds
# (the media targets' shorter timeout and malloc limit).
# An input that crashes a target, leaks, runs out of memory or times out is kept in the target's
# seed corpus, fuzz/corpus/<name>/, so every later run starts from it: mend the fault
# and commit the input beside the other seeds. With --print nothing is written into the tree and
# each such input is printed in hex instead (continuous integration). Inputs that merely add
# coverage stay in a temporary folder. Exits 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

keep=true
if [ "${1:-}" = "--print" ]; then
    keep=false
    shift
fi
usage() {
    echo "usage: fuzz/run-all.sh [--print] [SECONDS] [TARGET...]" >&2
    exit 2
}
seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
wanted=()
for name in "$@"; do
    [[ "$name" =~ ^[a-z0-9_]+$ ]] || usage
    wanted+=("fuzz_${name#fuzz_}")
done

cmake --preset fuzz >/dev/null
# Every target declared, with its corpus and options; only the named ones when some are named.
declared=()
while IFS= read -r line; do
    [ -n "$line" ] || continue
    target=${line%%$'\t'*}
    if ((${#wanted[@]})); then
        for name in "${wanted[@]}"; do
            if [ "$name" = "$target" ]; then
                declared+=("$line")
            fi
        done
    else
        declared+=("$line")
    fi
done <build/fuzz/fuzzers.txt
for name in "${wanted[@]}"; do
    found=false
    for line in "${declared[@]}"; do
        if [ "${line%%$'\t'*}" = "$name" ]; then
            found=true
        fi
    done
    if ! $found; then
        echo "fuzz/run-all.sh: no fuzz target $name" >&2
        usage
    fi
done
if ((${#wanted[@]})); then
    cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" --target "${wanted[@]}"
else
    cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" --target fuzzers
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The targets run side by side, one per core; each reports once all have ended.
run_target() {
    local target=$1 work=$2
    local -a options length=()
    read -r -a options <<<"$3"
    # Without -max_len libFuzzer cuts every seed to 1 MiB and never tries the rest of a longer one;
    # a target whose corpus holds longer seeds gets the longest one's length.
    local longest
    longest=$(find "$work/corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
    if ((${longest:-0} > 1048576)); then
        length=(-max_len="$longest")
    fi
    if "build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${length[@]}" "${options[@]}" \
        -artifact_prefix="$work/found/" "$work/corpus" >"$work/log" 2>&1; then
        echo 0 >"$work/status"
    else
        echo 1 >"$work/status"
    fi
}
parallel=${JOBS:-$(nproc)}
targets=()
corpora=()
for line in "${declared[@]}"; do
    IFS=$'\t' read -r target corpus options <<<"$line"
    work="$scratch/$target"
    mkdir -p "$work/corpus" "$work/found"
    cp -r "$corpus"/. "$work/corpus"/
    targets+=("$target")
    corpora+=("$corpus")
    while (($(jobs -rp | wc -l) >= parallel)); do
        wait -n || true
    done
    run_target "$target" "$work" "$options" &
done
wait

failed=()
for index in "${!targets[@]}"; do
    target=${targets[$index]}
    corpus=${corpora[$index]}
    work="$scratch/$target"
    echo "-- $target (${seconds} s)"
    if [ "$(cat "$work/status")" = 0 ]; then
        # Its runs, and the coverage and peak memory it ended with.
        grep -a -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs' "$work/log" | tail -n 2
        continue
    fi
    failed+=("$target")
    tail -n 40 "$work/log"
    for input in "$work"/found/{crash,leak,oom,timeout}-*; do
        [ -e "$input" ] || continue
        name=$(basename "$input")
        if ! $keep; then
            echo "   $target: $name ($(stat -c %s "$input") bytes):"
            od -An -tx1 -v "$input"
            continue
        fi
        known=""
        for seed in "$corpus"/*; do
            if [ -f "$seed" ] && cmp -s "$seed" "$input"; then
                known=$seed
                break
            fi
        done
        if [ -n "$known" ]; then
            echo "   $target: the seed $known still fails"
        else
            cp "$input" "$corpus/$name"
            echo "   $target: kept $corpus/$name"
        fi
    done
done

if ((${#failed[@]})); then
    echo "fuzz targets that failed: ${failed[*]}" >&2
    exit 1
fi
