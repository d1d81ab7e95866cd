#!/usr/bin/env bash
# Lists the mutable globals of the given static libraries or shared objects:
# symbols in writable data (.data, .bss and their thread-local forms; not the
# read-only-after-relocation .data.rel.ro), demangled, one per line. Symbols the
# compiler and linker make (exception personality references, sanitizer
# bookkeeping, section bounds) are left out.
#   scripts/mutable_globals.sh build/release/vm/libzorv_runtime.a ...
set -euo pipefail
for file in "$@"; do
  echo "== $file"
  objdump -t "$file" 2>/dev/null | awk '
    NF >= 4 {
      name = $NF; section = $(NF - 2)
      if ($(NF - 1) == ".hidden") section = $(NF - 3)
      if (section ~ /^\.(data|bss|tdata|tbss)/ && section !~ /^\.data\.rel\.ro/) print name
    }' |
    grep -v -E '^(\.|DW\.ref\.|__asan|__odr_asan|__sancov|__bss_start$|_edata$|_end$|__TMC_END__$|__dso_handle$|completed\.)' |
    c++filt | sort -u
done
