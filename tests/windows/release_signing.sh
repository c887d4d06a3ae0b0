#!/usr/bin/env bash
# The release command end to end: builds dist/FenwixSetup.exe and
# dist/FenwixUninstaller.exe (here into a temporary folder), signs them with a
# throw-away code-signing certificate and checks the signatures with
# osslsigncode; a changed byte must break one.
# Usage: release_signing.sh
set -u
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Fenwix test code signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null \
  || fail "no certificate"
# Without a release key the command builds nothing and says what is missing.
refusal=$("$repo/tools/windows_release.sh" --dist "$work/dist" 2>&1) && fail "a release without keys was built"
grep -q -- "--release-keys PEM" <<< "$refusal" && grep -q -- "--unsigned" <<< "$refusal" \
  || fail "the refusal does not say what to give: $refusal"
[ ! -e "$work/dist" ] || fail "the refused release left $work/dist"

openssl ecparam -name prime256v1 -genkey -noout -out "$work/release-key.pem" 2>/dev/null \
  && openssl ec -in "$work/release-key.pem" -pubout -out "$work/release-key.pub.pem" 2>/dev/null \
  || fail "no release key"
output=$("$repo/tools/windows_release.sh" --dist "$work/dist" --release-keys "$work/release-key.pub.pem" \
  --cert "$work/cert.pem" --key "$work/key.pem") || fail "the release command failed: $output"
echo "$output" | tail -n 5
exe="$work/dist/FenwixSetup.exe"
uninstaller="$work/dist/FenwixUninstaller.exe"
# The two signed programs and nothing else (no unsigned copy left behind).
[ "$(ls -A "$work/dist")" = "FenwixSetup.exe
FenwixUninstaller.exe" ] || fail "dist/ holds other than the two programs: $(ls -A "$work/dist")"
for program in "$exe" "$uninstaller"; do
  name=$(basename "$program")
  grep -A1 "^dist/$name: $(stat -c %s "$program") bytes" <<< "$output" \
    | grep -qx "SHA-256: $(sha256sum "$program" | cut -d' ' -f1)" || fail "the printed size or SHA-256 is not $name's"
  grep -q "^dist/$name: .*), signed$" <<< "$output" || fail "$name not reported as signed"
done

# The real download bases and the release key are built in, and no CA file: a
# release trusts the system store. (The compiler stores short constant texts as immediate values,
# so the settings are read from the source the build generated for them.)
settings="$repo/build-windows/src/product/fenwix_settings.cpp"
default_primary=$(sed -n 's/^set(FENWIX_PRIMARY_BASE "\([^"]*\)"$/\1/p' "$repo/CMakeLists.txt")
default_release=$(sed -n 's/^set(FENWIX_RELEASE_BASE "\([^"]*\)"$/\1/p' "$repo/CMakeLists.txt")
[ "$(grep -o 'R"fenwix([^)]*)fenwix"' "$settings")" = "R\"fenwix($default_primary)fenwix\"
R\"fenwix($default_release)fenwix\"
R\"fenwix()fenwix\"" ] || fail "the release was not built with the default bases and no CA file: $(cat "$settings")"
grep -qF "$(sed -n 2p "$work/release-key.pub.pem")" "$settings" || fail "the release key is not built in"

for program in "$uninstaller" "$exe"; do
  verify=$(osslsigncode verify -in "$program" -CAfile "$work/cert.pem" 2>&1) || fail "$program does not verify: $verify"
  grep -q "Signature verification: ok" <<< "$verify" || fail "osslsigncode: $verify"
done
echo "  signed by: $(sed -n 's/^[[:space:]]*Subject: //p' <<< "$verify" | head -n1)"

# One byte of the program changed after signing: the check must fail.
cp "$exe" "$work/changed.exe"
printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc status=none
osslsigncode verify -in "$work/changed.exe" -CAfile "$work/cert.pem" >/dev/null 2>&1 \
  && fail "a changed program still verifies"
echo "PASS"
