#!/usr/bin/env bash
# Makes a delay-loading import library from one of MinGW-w64's import
# libraries and prints the name of the library's DLL.
#   delay_import_library.sh llvm|gnu NM DLLTOOL IMPORT_LIBRARY OUTPUT
# llvm: a short-format import library (llvm-dlltool), which lld turns into
#       delay-load imports for the DLLs named with --delayload; MinGW-w64's own
#       libraries are in the long format, which lld can only import at start-up.
# gnu:  a delay-import library (GNU dlltool -y): the thunks and the descriptor
#       as ordinary objects, for GNU ld, which has no --delayload.
set -euo pipefail
format=$1 nm=$2 dlltool=$3 library=$4 output=$5
names=$(strings -a "$library" | grep -iE '^[A-Za-z0-9_.-]+\.(dll|drv)$' || true)
dll=${names%%$'\n'*}
[ -n "$dll" ] || { echo "no DLL name in $library" >&2; exit 1; }
def="$output.def"
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # A name with a thunk is a function; one with only its __imp_ pointer is data.
  "$nm" -g --defined-only "$library" | awk '
    $2 == "T" { code[$3] = 1 }
    $2 == "I" && $3 ~ /^__imp_/ { name = substr($3, 7); imports[name] = 1 }
    END { for (name in imports) print "  " name (name in code ? "" : " DATA") }' | sort
} > "$def"
rm -f "$output"
case $format in
  llvm) "$dlltool" -m i386:x86-64 -d "$def" -l "$output" ;;
  gnu) "$dlltool" -m i386:x86-64 -d "$def" -y "$output" ;;
  *) echo "unknown format $format" >&2; exit 1 ;;
esac
echo "$dll"
