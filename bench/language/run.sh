#!/usr/bin/env bash
# Times the IDE's language services on generated projects: the edited file
# among 20 files, of 10,000 lines with a comment on every line, of 10,000 and
# of 100,000 lines of ordinary code; then `zorv-lang check` and `format` of a
# file of about 5 MB. Goals: analysis after an edit (parse, doc comments,
# type inference, semantic check) <= 100 ms at 10,000 lines and <= 1 s at
# 100,000, its time per line within 1.5x from 10,000 to 100,000 lines; of
# it, the editor's thread only takes the snapshot and installs the result
# (the rest runs on a worker): its share is printed beside it;
# completion <= 50 ms; go to definition <= 16 ms; check and format of 5 MB
# <= 3 s each. Files just under the IDE's 16 MiB analysis limit: NUL bytes
# and random bytes (errors capped per file: well under a second), and one
# line of 1.6 million declarations of one name. Lexing the file once is the
# reference the figures are also given against, so they compare across
# machines; the load average is printed with them, since a loaded machine
# slows every figure.
# Usage: bench/language/run.sh BIN_DIR    (the folder with zorv-lang, Release build)
# Environment: BENCH_LINES (default "10000 100000"), BENCH_FILES (default 20),
#              BENCH_BIG_LINES (default 240000: about 5 MB).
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
files=${BENCH_FILES:-20}
rm -rf "$work"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== 10000 lines, a comment on every line"
python3 "$here/generate_project.py" "$work/comments" 10000 "$files" --comments
"$bin/zorv-lang" time "$work/comments" Code/main.zrv
for lines in ${BENCH_LINES:-10000 100000}; do
  echo "== $lines lines of ordinary code"
  python3 "$here/generate_project.py" "$work/code$lines" "$lines" "$files"
  "$bin/zorv-lang" time "$work/code$lines" Code/main.zrv
done

big="$work/big"
python3 "$here/generate_project.py" "$big" "${BENCH_BIG_LINES:-240000}" "$files"
size=$(stat -c %s "$big/Code/main.zrv")
echo "== $(wc -l < "$big/Code/main.zrv") lines, $size bytes"
timed() { /usr/bin/time -f "%e s wall, %U s user + %S s system CPU" "$@" 2>&1 >/dev/null | tail -1; }
echo "zorv-lang check   $(timed "$bin/zorv-lang" check "$big")  (goal 3 s)"
echo "zorv-lang format  $(timed "$bin/zorv-lang" format "$big/Code/main.zrv")  (goal 3 s)"

# Junk just under the 16 MiB limit: errors are capped per file, so the time
# stays near that of reading the bytes.
junk=$((16 * 1024 * 1024 - 1))
/usr/bin/python3 - "$work/junk" "$junk" <<'PY'
import os, random, sys
root, size = sys.argv[1], int(sys.argv[2])
random.seed(64)
texts = {
    "nul": bytes(size),
    "random": random.randbytes(size),
    "one-line": (b"var a = 1 " * (size // 10 + 1))[:size],
}
for name, data in texts.items():
    os.makedirs(f"{root}/{name}/Code", exist_ok=True)
    with open(f"{root}/{name}/Code/main.zrv", "wb") as out:
        out.write(data)
PY
for name in nul random one-line; do
  echo "zorv-lang check, 16 MiB of $name  $(timed "$bin/zorv-lang" check "$work/junk/$name")"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
