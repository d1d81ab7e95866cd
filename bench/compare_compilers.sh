#!/usr/bin/env bash
# Compiles each program with two ZorvCompiler binaries and compares what they
# produce: exit code, standard output, standard error, the .zxr (without its
# time field) and the .zxd (without its timestamp). The globals' values and the
# compilation time in the output are masked (they differ between any two runs).
# Usage: bench/compare_compilers.sh OLD_COMPILER NEW_COMPILER PROGRAM.zrv...
# Prints one line per program that differs; exit code 1 when any differs.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 OLD_COMPILER NEW_COMPILER PROGRAM.zrv..." >&2
  exit 1
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mask_output() {
  sed -E -e 's/^(  [0-9]+  [^ ]+  =  )-?[0-9]+/\1X/' -e 's/Compilation time : .*/Compilation time : X/' "$1"
}
without_time() {  # header bytes 8..11 hold the time
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.stdout.buffer.write(d[:8] + d[12:])' "$1" 2>/dev/null
}
without_timestamp() { sed -E 's/"timestamp": [0-9]+/"timestamp": X/' "$1" 2>/dev/null; }

status=0
for program in "$@"; do
  folder=$(cd "$(dirname "$program")" && pwd)
  name=$(basename "$program" .zrv)
  # Both compile in the program's folder under the same output name, so the texts match.
  for which in old new; do
    compiler=$old
    [ "$which" = new ] && compiler=$new
    (cd "$folder" && rm -f "cmp_$name.zxr" "cmp_$name.zxd" &&
      "$compiler" -i "$name.zrv" -o "cmp_$name.zxr" >"$work/$which.out" 2>"$work/$which.err"
      echo $? >"$work/$which.rc")
    for extension in zxr zxd; do
      rm -f "$work/$which.$extension"
      [ -f "$folder/cmp_$name.$extension" ] && mv "$folder/cmp_$name.$extension" "$work/$which.$extension"
    done
  done
  differs=""
  cmp -s "$work/old.rc" "$work/new.rc" || differs+=" exit-code"
  cmp -s <(mask_output "$work/old.out") <(mask_output "$work/new.out") || differs+=" stdout"
  cmp -s "$work/old.err" "$work/new.err" || differs+=" stderr"
  if [ -f "$work/old.zxr" ] || [ -f "$work/new.zxr" ]; then
    cmp -s <(without_time "$work/old.zxr") <(without_time "$work/new.zxr") || differs+=" zxr"
  fi
  if [ -f "$work/old.zxd" ] || [ -f "$work/new.zxd" ]; then
    cmp -s <(without_timestamp "$work/old.zxd") <(without_timestamp "$work/new.zxd") || differs+=" zxd"
  fi
  if [ -n "$differs" ]; then
    echo "$program:$differs"
    status=1
  fi
done
exit $status
