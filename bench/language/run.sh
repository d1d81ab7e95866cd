#!/usr/bin/env bash
# Times the IDE's language services on a generated project: a 10,000-line file
# among 20 files (goals: analysis after an edit <= 100 ms; completion <= 50 ms
# and go to definition <= 16 ms). Lexing the file once is the reference the
# other figures are also given against, so they compare across machines.
# Usage: bench/language/run.sh BIN_DIR    (the folder with zorv-lang, Release build)
# Environment: BENCH_LINES (default 10000), BENCH_FILES (default 20).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BIN_DIR" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(cd "$1" && pwd)
[ -x "$bin/zorv-lang" ] || { echo "bench: $bin/zorv-lang not found" >&2; exit 1; }
work="$root/build/bench-work/language"
rm -rf "$work"
python3 "$here/generate_project.py" "$work" "${BENCH_LINES:-10000}" "${BENCH_FILES:-20}"
"$bin/zorv-lang" time "$work" Code/main.zrv
