#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, ZORV_FUZZ=ON), replays the
# kept findings in fuzz/regressions/<target>/, then runs every target at once
# for a bounded time on seeds made from the project's own files. Fails on any
# crash, hang, leak or sanitizer report; the reproducer is left in
# <build>/fuzz-findings/.
#   scripts/fuzz.sh [build folder]      (default build/fuzz)
#   ZORV_FUZZ_SECONDS   seconds per target (default 60 with 8 cores or more, else
#                       30: the targets run at once and share the cores)
#   ZORV_FUZZ_TARGETS   targets to run (default: all; the project file
#                       reader only with 4 cores or more)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${ZORV_FUZZ_SECONDS:-$((jobs >= 8 ? 60 : 30))}
defaults="loader compiler json_parse boot_config debugger ide_lexer ide_parser ide_formatter music midi bmp gmap sprite_description"
# The project file reader needs the IDE's Qt core library instrumented too:
# a few more minutes of building, left out below 4 cores.
if ((jobs >= 4)); then defaults+=" project"; fi
targets=(${ZORV_FUZZ_TARGETS:-$defaults})
ide=OFF
if [[ " ${targets[*]} " == *" project "* ]]; then ide=ON; fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
  -DZORV_FUZZ=ON -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_IDE=$ide -DZORV_WERROR=${ZORV_WERROR:-OFF} >/dev/null
# Only the targets and the tools that make their seeds (not the whole IDE).
cmake --build "$build" --parallel "$jobs" --target ZorvCompiler zorv-music "${targets[@]/#/fuzz_}"
bin=$build/bin

# Seeds: the end-to-end programs and examples as source, their program files,
# their debug files (JSON) and the default boot.cfg.
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{loader,compiler,json_parse,boot_config,work}
seed_program() {  # source file: its text, program file and debug file as seeds
  local name
  name=$(basename "$(dirname "$1")")_$(basename "$1" .zrv)
  cp "$1" "$seeds/compiler/$name.zrv"
  if ASAN_OPTIONS=detect_leaks=0 "$bin/ZorvCompiler" -i "$1" -o "$seeds/work/$name.zxr" >/dev/null 2>&1; then
    cp "$seeds/work/$name.zxr" "$seeds/loader/"
    cp "$seeds/work/$name.zxd" "$seeds/json_parse/$name.json"
  fi
}
export -f seed_program
export seeds bin
printf '%s\0' tests/programs/*.zrv examples/*.zrv | xargs -0 -n 1 -P "$jobs" bash -c 'seed_program "$0"'
for target in ide_lexer ide_parser ide_formatter; do
  mkdir -p "$seeds/$target"
  cp "$seeds"/compiler/*.zrv "$seeds/$target/"
done
cp fuzz/seeds/*.json fuzz/seeds/boot.cfg "$seeds/json_parse/"
cp fuzz/seeds/*.json fuzz/seeds/boot.cfg "$seeds/boot_config/"
mkdir -p "$seeds/music"
for n in 0 1 2 3; do "$bin/zorv-music" template $n "$seeds/music/template$n.zms"; done
cp fuzz/seeds/music/* "$seeds/music/"
# MIDI seeds: the first byte picks the import options, the rest is the file.
mkdir -p "$seeds/midi"
for file in tests/music/midi/fixtures/*.mid /usr/share/games/openttd/baseset/openmsx/*.mid; do
  if [ -f "$file" ]; then { printf '\001'; cat "$file"; } >"$seeds/midi/$(basename "$file")"; fi
done
mkdir -p "$seeds/project"
find tests ide/shipped -name '*.zpr' -exec cp {} "$seeds/project/" \;
for target in bmp gmap sprite_description; do
  mkdir -p "$seeds/$target"
  cp fuzz/seeds/$target/* "$seeds/$target/"
done
mkdir -p "$seeds/debugger"
cp "$seeds"/json_parse/*.json fuzz/seeds/debugger/* "$seeds/debugger/"

options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1)
status=0
for target in "${targets[@]}"; do
  kept=fuzz/regressions/$target
  if compgen -G "$kept/*" >/dev/null; then
    if ! "$bin/fuzz_$target" "${options[@]}" "$kept"/* >"$build/fuzz-$target-regressions.log" 2>&1; then
      echo "fuzz: $target fails on a kept finding (log: $build/fuzz-$target-regressions.log)"
      tail -n 40 "$build/fuzz-$target-regressions.log"
      status=1
    fi
  fi
done

mkdir -p "$build/fuzz-findings"
declare -A running
for target in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus"
  "$bin/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$build/fuzz-findings/$target-" "$corpus" "$seeds/$target" >"$build/fuzz-$target.log" 2>&1 &
  running[$target]=$!
done
for target in "${targets[@]}"; do
  log=$build/fuzz-$target.log
  if wait "${running[$target]}"; then
    echo "fuzz: $target: $(grep -h '^Done' "$log" || echo 'done') ($(grep -h 'stat::average_exec_per_sec' "$log" | awk '{print $2}') exec/s)"
  else
    echo "fuzz: $target FOUND A FAULT (log: $log; input: $build/fuzz-findings/)"
    grep -A 30 -m 1 -E '^==[0-9]+==|runtime error|deadly signal|ERROR: libFuzzer' "$log" || tail -n 40 "$log"
    status=1
  fi
done
exit $status
