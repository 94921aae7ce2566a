#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build for a while and sums up what each found.
#   fuzz/run.sh BUILD SECONDS [KIND...]
# Each kind starts from the seeds the program itself writes (build/fuzz-seeds/KIND) and the fixed
# corpus of fuzz/corpus/KIND; what it adds goes to build/fuzz-corpus/KIND, what it finds
# (crashes, sanitizer reports, inputs over 10 s) to build/fuzz-findings/KIND. The exit status is
# not 0 when anything was found.
set -uo pipefail
build=${1:?build folder}
seconds=${2:-60}
shift 2 || true
here=$(cd "$(dirname "$0")" && pwd)
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && kinds+=("$(basename "$f" | sed 's/^fuzz_//')")
  done
fi
export QT_QPA_PLATFORM=offscreen
# Leaks are not looked for: the toolkit keeps objects for the process's life on purpose. Every
# memory error and every undefined behaviour stops the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
total=0
found=0
printf '%-11s %9s %8s %8s %8s\n' kind inputs crashes reports hangs
for kind in "${kinds[@]}"; do
  program="$build/fuzz/fuzz_$kind"
  seeds="$build/fuzz-seeds/$kind"
  work="$build/fuzz-corpus/$kind"
  findings="$build/fuzz-findings/$kind"
  mkdir -p "$seeds" "$work" "$findings"
  [ -n "$(ls -A "$seeds")" ] || ZX6_FUZZ_SEEDS="$seeds" "$program" >/dev/null 2>&1
  corpora=("$work" "$seeds")
  [ -d "$here/corpus/$kind" ] && corpora+=("$here/corpus/$kind")
  log="$build/fuzz-findings/$kind.log"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=6144 -max_len=1048576 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${corpora[@]}" >"$log" 2>&1
  inputs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  inputs=${inputs:-0}
  crashes=$(ls "$findings" | grep -c '^crash-')
  hangs=$(ls "$findings" | grep -c '^timeout-')
  reports=$(grep -c -E 'ERROR: AddressSanitizer|runtime error:' "$log")
  printf '%-11s %9s %8s %8s %8s\n' "$kind" "$inputs" "$crashes" "$reports" "$hangs"
  total=$((total + inputs))
  found=$((found + crashes + hangs + reports))
done
printf '%-11s %9s\n' total "$total"
[ "$found" -eq 0 ]
