#!/usr/bin/env bash
# Checks the export table of Tovik.dll as the linker wrote it:
#   check_exports.sh <objdump> <Tovik.dll>
# - the module name recorded in the table is "Tovik.dll", ordinal base 1;
# - exactly the six undecorated names, each at its fixed ordinal (objdump
#   prints ordinal - base in brackets);
# - every imported DLL is one that Windows ships.
set -euo pipefail
objdump=$1; dll=$2
dump=$("$objdump" -p "$dll")
fail=0
allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll comdlg32.dll msvcrt.dll bcrypt.dll "
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table found"; fail=1; }
for d in $imports; do
  [[ $allowed == *" $d "* ]] || { echo "import of a DLL Windows does not ship: $d"; fail=1; }
done
grep -qE $'^Name[[:space:]]+[0-9a-f]+ Tovik\\.dll$' <<<"$dump" || { echo "module name is not Tovik.dll"; fail=1; }
base=$(sed -n 's/^Ordinal Base[[:space:]]*//p' <<<"$dump")
[ "$base" = 1 ] || { echo "ordinal base is '$base', not 1"; fail=1; }
got=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" \
      | sed -nE 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\] (.*)$/\1 \2/p' \
      | while read -r i n; do echo "$((i + ${base:-0})) $n"; done | sort -n | tr '\n' ' ')
want="1 Get_Website 2 Get_Version 3 Get_Author 4 Get_Software 5 UnZipTo 6 ZipTo "
[ "$got" = "$want" ] || { echo "exports are '$got', want '$want'"; fail=1; }
if [ "$fail" -eq 0 ]; then
  echo "exports and imports of $(basename "$dll") are as expected: $(tr '\n' ' ' <<<"$imports")"
fi
exit "$fail"
