#!/usr/bin/env bash
# Lists the mutable globals of the given static libraries or shared objects:
# symbols in writable data (.data, .bss and their thread-local forms; not the
# read-only-after-relocation .data.rel.ro), demangled, one per line. Symbols the
# compiler and linker make (exception personality references, sanitizer
# bookkeeping, section bounds, guard variables of function-local statics) are
# left out.
#   scripts/mutable_globals.sh build/release/vm/libzorv_runtime.a ...
# With --check LIST, prints only the globals LIST does not name (one symbol per
# line; '#' starts a comment; a line ending in '*' names every symbol that
# starts with it) and fails when there is any.
#   scripts/mutable_globals.sh --check scripts/mutable_globals.allowed lib...
set -euo pipefail
export LC_ALL=C

allowed=""
if [ "${1:-}" = --check ]; then
  allowed=$2
  shift 2
fi

list_globals() {  # file
  local symbols
  if ! symbols=$(objdump -t "$1" 2>/dev/null); then
    echo "mutable_globals: cannot read $1" >&2
    return 1
  fi
  awk '
    NF >= 4 {
      name = $NF; section = $(NF - 2)
      if ($(NF - 1) == ".hidden") section = $(NF - 3)
      if (section ~ /^\.(data|bss|tdata|tbss)/ && section !~ /^\.data\.rel\.ro/) print name
    }' <<<"$symbols" |
    { grep -v -E '^(\.|DW\.ref\.|__asan|__odr_asan|__sancov|__bss_start$|_edata$|_end$|__TMC_END__$|__dso_handle$|completed\.)' || true; } |
    sed -E 's/(\.[0-9]+)+$//' |  # parts of a global the optimiser split apart
    c++filt | sed 's/\[abi:[a-z0-9]*\]//g' |  # as gcc and clang both show them
    { grep -v '^guard variable for ' || true; } | sort -u
}

if [ -z "$allowed" ]; then
  for file in "$@"; do
    echo "== $file"
    list_globals "$file"
  done
  exit 0
fi

known=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$allowed" | grep -v '\*$' | sort -u || true)
prefixes=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$allowed" | { grep '\*$' || true; } | sed 's/\*$//')
without_prefixed() {  # drops the lines that start with one of $prefixes
  awk -v prefixes="$prefixes" '
    BEGIN { n = split(prefixes, list, "\n") }
    { for (i = 1; i <= n; i++) if (list[i] != "" && index($0, list[i]) == 1) next; print }'
}
status=0
for file in "$@"; do
  found=$(list_globals "$file" | without_prefixed)
  unlisted=$(comm -23 <(printf '%s\n' "$found" | sed '/^$/d') <(printf '%s\n' "$known"))
  if [ -n "$unlisted" ]; then
    echo "$file: mutable globals outside the VM state that $allowed does not list:"
    sed 's/^/  /' <<<"$unlisted"
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "Move them into the VM state (vm.h, a module's ModuleState) or the IDE's context, or list them with the reason they stay."
fi
exit "$status"
