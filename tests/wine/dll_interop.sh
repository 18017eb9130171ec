#!/usr/bin/env bash
# Archives of the 32-bit DLL checked by other tools, and other tools'
# archives unpacked by the DLL, under Wine (run inside scripts/wine-env):
#   dll_interop.sh <dll_host_test.exe> <work-folder>
# Info-ZIP unzip and Python's zipfile test and extract what ZipTo wrote
# (deflated, stored, encrypted, with folders); UnZipTo extracts what Info-ZIP
# zip and 7-Zip wrote. Exit 77 (skipped) when a tool is missing, unless
# TOVIK_REQUIRE_ALL=1.
set -uo pipefail
host=$1; work=$2
missing=""
for tool in wine zip unzip python3 cmp; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "not installed:$missing"
  [ "${TOVIK_REQUIRE_ALL:-0}" = 1 ] && exit 1
  exit 77
fi
passed=0; failed=0
check() {  # check <what> <command...>; the command's output is shown when it fails
  local what=$1 output; shift
  if output=$("$@" 2>&1); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "failed: $what"; printf '%s\n' "$output" | tr -d '\r' | sed 's/^/    /'
  fi
}
# The DLL sees the Unix tree through drive Z:.
win() { printf 'Z:%s' "$1" | tr / '\\'; }
host_call() { wine "$host" "$@" </dev/null; }

rm -rf "$work"; mkdir -p "$work/src/sub dir" "$work/out"
python3 - "$work/src" <<'EOF'
import os, random, sys
root = sys.argv[1]
random.seed(5)
words = [b"archive ", b"entry ", b"deflate ", b"window ", b"the ", b"data\r\n"]
open(os.path.join(root, "text.txt"), "wb").write(b"".join(random.choice(words) for _ in range(60000)))
open(os.path.join(root, "noise.bin"), "wb").write(bytes(random.getrandbits(8) for _ in range(150000)))
open(os.path.join(root, "empty.txt"), "wb").close()
open(os.path.join(root, "sub dir", "runs.txt"), "wb").write(b"a" * 70000 + b"b" * 70000)
EOF

# ZipTo, then the other tools.
src=$(win "$work/src")
check "ZipTo with folders" host_call --zip "$src\\*.txt|$src\\noise.bin" "$(win "$work/paths.zip")" 1 "$src" ""
check "unzip -t of the DLL's archive" unzip -tq "$work/paths.zip"
check "the stored name keeps its folder" sh -c "unzip -Z1 '$work/paths.zip' | grep -qx 'sub dir/runs.txt'"
check "ZipTo with a password" host_call --zip "$src\\text.txt|$src\\noise.bin" "$(win "$work/sealed.zip")" 0 "" "pass word"
check "unzip -t with the password" unzip -tq -P "pass word" "$work/sealed.zip"
check "Python's zipfile reads both archives byte for byte" python3 - "$work" <<'EOF'
import os, sys, zipfile
work = sys.argv[1]
def same(z, name, path, pwd=None):
    assert z.read(name, pwd=pwd) == open(os.path.join(work, "src", path), "rb").read(), name
with zipfile.ZipFile(os.path.join(work, "paths.zip")) as z:
    assert z.testzip() is None
    assert sorted(z.namelist()) == ["empty.txt", "noise.bin", "sub dir/runs.txt", "text.txt"], z.namelist()
    for n in z.namelist():
        same(z, n, n)
    assert z.getinfo("text.txt").compress_type == zipfile.ZIP_DEFLATED
with zipfile.ZipFile(os.path.join(work, "sealed.zip")) as z:
    assert all(i.flag_bits & 1 for i in z.infolist())
    same(z, "text.txt", "text.txt", b"pass word")
    same(z, "noise.bin", "noise.bin", b"pass word")
EOF

# Other tools' archives, then UnZipTo.
(cd "$work/src" && zip -qr -9 "$work/infozip.zip" . && zip -q -P secret "$work/infozip-sealed.zip" text.txt noise.bin)
check "UnZipTo of Info-ZIP's archive" host_call --unzip "$(win "$work/infozip.zip")" "$(win "$work/out/infozip")" 1 ""
check "the files match" diff -r "$work/src" "$work/out/infozip"
check "UnZipTo of Info-ZIP's encrypted archive" host_call --unzip "$(win "$work/infozip-sealed.zip")" \
  "$(win "$work/out/sealed")" 0 "secret"
check "the encrypted files match" sh -c "cmp '$work/src/text.txt' '$work/out/sealed/text.txt' && cmp '$work/src/noise.bin' '$work/out/sealed/noise.bin'"
seven=$(command -v 7z || command -v 7zz || true)   # Debian's 7zip package installs 7zz
if [ -n "$seven" ]; then
  (cd "$work/src" && "$seven" a -tzip -mx=9 "$work/7z.zip" . >/dev/null)
  check "UnZipTo of 7-Zip's archive" host_call --unzip "$(win "$work/7z.zip")" "$(win "$work/out/7z")" 1 ""
  check "the files match" diff -r "$work/src" "$work/out/7z"
elif [ "${TOVIK_REQUIRE_ALL:-0}" = 1 ]; then
  echo "failed: 7-Zip (7z or 7zz) is not installed"; failed=$((failed + 1))
fi

# Reference archives of other tools (the reference folder of the tests):
# every file of their expected output comes out of UnZipTo byte for byte,
# legacy methods and a 7-Zip password included. Names outside ASCII are left
# out of the comparison: an ANSI code page need not hold them.
vectors=${TOVIK_VECTORS:-$(cd "$(dirname "$0")/../.." && pwd)/../shared/vectors}
if [ -d "$vectors/expected" ]; then
  for pair in "a_zip6:" "a_7z_mx9:" "a_py_deflated:" "a_legacy_all_methods:" "a_7z_zipcrypto:7zip-pass"; do
    name=${pair%%:*}; password=${pair#*:}
    check "UnZipTo of $name.zip" host_call --unzip "$(win "$vectors/$name.zip")" "$(win "$work/out/$name")" 1 "$password"
    check "$name: the expected files match" sh -c "cd '$vectors/expected/$name' && find . -type f | LC_ALL=C grep -v '[^ -~]' | while read -r f; do cmp \"\$f\" '$work/out/$name/'\"\$f\" || exit 1; done"
  done
elif [ "${TOVIK_REQUIRE_ALL:-0}" = 1 ]; then
  echo "failed: reference archives not found ($vectors)"; failed=$((failed + 1))
else
  echo "skipped: reference archives not found ($vectors); set TOVIK_VECTORS"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && rm -rf "$work"
[ "$failed" -eq 0 ]
