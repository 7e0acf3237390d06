#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the sanitizer build when needed, then runs every fuzz
# harness of fuzz/ (each NAME_fuzzer.cpp) for SECONDS (default 3600) side by side. The corpora
# grow in build-sanitize/fuzz/NAME/corpus; an input that fails lands in
# build-sanitize/fuzz/NAME/crashes/ and the run's output in build-sanitize/fuzz/NAME/fuzz.log.
set -euo pipefail
TAMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The harnesses are the files themselves, so that a new one is run without a list to update.
names=()
for source in "$TAMA_ROOT"/fuzz/*_fuzzer.cpp; do
    name="${source##*/}"
    names+=("${name%_fuzzer.cpp}")
done

usage() {
    cat <<USAGE
Usage: scripts/fuzz.sh [SECONDS]

Builds the sanitizer build in build-sanitize/ when needed, then runs each fuzz harness of
fuzz/ for SECONDS (default 3600) side by side:
  ${names[*]}
Each harness's corpus grows in build-sanitize/fuzz/NAME/corpus, the inputs that fail land in
build-sanitize/fuzz/NAME/crashes/ and its output in build-sanitize/fuzz/NAME/fuzz.log.
Exit status: 0 no harness failed, 1 one did, 2 a usage error.
USAGE
}

case "${1:-}" in
    -h | --help)
        usage
        exit 0
        ;;
esac
if [ $# -gt 1 ] || { [ $# -eq 1 ] && ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; }; then
    usage >&2
    exit 2
fi
seconds="${1:-3600}"

. "$TAMA_ROOT/scripts/setup.sh"
tama_install_missing "${tama_test_packages[@]}"
tama_build_sanitized
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for name in "${names[@]}"; do
    work="$TAMA_ROOT/build-sanitize/fuzz/$name"
    mkdir -p "$work/corpus" "$work/crashes"
    "$TAMA_ROOT/build-sanitize/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/crashes/" \
        "$work/corpus" "$TAMA_ROOT/fuzz/corpus/$name" >"$work/fuzz.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${names[$i]}: no failure in ${seconds} s" >&2
    else
        echo "${names[$i]}: FAILED; see build-sanitize/fuzz/${names[$i]}/fuzz.log" >&2
        failed=1
    fi
done
exit "$failed"
