#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset) and runs each for SECONDS (default 30) on a
# copy of its seed corpus in build/fuzz/corpus/, one after the other. Any finding (a crash, a
# failed check, a leak, a timeout, running out of memory) fails the script; its input is left in
# build/fuzz/findings/<name>/. Prints each harness's executions per second and total runs.
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

# name and the longest input it is given
harnesses=(
  "read_image 200000"
  "viewer_keys 2048"
  "gdrv_call 2048"
  "text_output 4096"
  "key_script 4096"
  "printer_decoder 8192"
  "dos_tree 1024"
)

scripts/setup.sh --dev
scripts/configure.sh fuzz
cmake --build --preset fuzz -j "$(nproc)"

build=build/fuzz
summary=()
failed=0
for entry in "${harnesses[@]}"; do
  read -r name max_len <<<"$entry"
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz_$name for ${seconds} s"
  status=0
  "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    failed=1
    summary+=("$(printf '%-16s FINDING (status %s), see %s' "$name" "$status" "$log")")
    grep -E 'ERROR|SUMMARY|^[a-z_]+: |Test unit written' "$log" | head -20 >&2 || true
  else
    summary+=("$(printf '%-16s %8s exec/s %10s runs' "$name" "${rate:-?}" "${runs:-?}")")
  fi
done

echo "== fuzzing summary (${seconds} s each)"
printf '%s\n' "${summary[@]}"
exit "$failed"
