#!/usr/bin/env bash
# The signed release, made as a maintainer makes it with a certificate: a throwaway self-signed
# one, made here with openssl. Each signature must pass osslsigncode's check against that
# certificate, the rebuild in another clone with the shipped signatures attached must equal the
# release byte for byte (release.sh's own last step), the manifests must match the packages, Wine's
# msiexec must install the signed MSI and the signed program start; a wrong password must fail the
# release at once, with a clear message and no package. The password is in no output.
# Run by scripts/test.sh; needs the tree committed and both presets built.
. "$(dirname "$0")/../../scripts/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "release test: FAILED: $*"
  failures=$((failures + 1))
}

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zelk Upload test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/certificate.pem" 2>/dev/null
head -c 18 /dev/urandom | base64 > "$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" -out "$work/signer.p12" \
  -passout "file:$work/password"
password=$(cat "$work/password")
export ZELK_SIGNING_PKCS12="$work/signer.p12"
# A throwaway certificate's signatures must not reach a real time-stamp server.
unset ZELK_TIMESTAMP_URL

echo "release test: a wrong password"
echo "not the password" > "$work/wrong-password"
if ZELK_SIGNING_PASSWORD_FILE="$work/wrong-password" ZELK_RELEASE_DIR="$work/refused" \
  bash scripts/release.sh --skip-tests > "$work/refused.log" 2>&1; then
  fail "a release with a wrong password passed"
fi
grep -q "cannot be opened with the password given" "$work/refused.log" || fail "no clear message: $(cat "$work/refused.log")"
[ ! -e "$work/refused" ] || fail "a release with a wrong password left $(ls "$work/refused")"

echo "release test: a folder that holds what no release wrote"
# Each looks like a release's folder but for one entry, which the release must not remove.
for stray in "..notes" "manifests/notes.txt" "manifests/winget-pkgs/manifests/z/A/B/1.00/deeper/x.yaml"; do
  folder="$work/not-a-release"
  mkdir -p "$folder/manifests/scoop" "$(dirname "$folder/$stray")"
  touch "$folder/BUILDINFO" "$folder/SHA256SUMS" "$folder/manifests/scoop/zelk-upload.json" "$folder/$stray"
  if ZELK_RELEASE_DIR="$folder" bash scripts/release.sh --skip-tests > "$work/stray.log" 2>&1; then
    fail "a release replaced a folder that held $stray"
  fi
  [ -e "$folder/$stray" ] || fail "a release removed $stray"
  grep -q "holds what no release made" "$work/stray.log" || fail "no clear message for $stray: $(cat "$work/stray.log")"
  rm -rf "$folder"
done

echo "release test: a signed release"
export ZELK_SIGNING_PASSWORD_FILE="$work/password"
release="$work/release"
# With a query: an address may hold what the installer's XML and the manifests must escape.
homepage="https://zelk-upload.example.invalid/releases?from=installer&lang=en"
if ! ZELK_RELEASE_DIR="$release" bash scripts/release.sh --skip-tests \
  --download-url "https://downloads.example.invalid/zelk-upload/1.00" \
  --homepage "$homepage" > "$work/release.log" 2>&1; then
  fail "the signed release failed:"
  cat "$work/release.log"
fi
grep -q "^reproducible: " "$work/release.log" || fail "the rebuild with the shipped signatures differs: $(grep -e DIFFERENT -e WARNING "$work/release.log")"
if grep -qF "$password" "$work/release.log" "$work/refused.log"; then
  fail "the password is in the release's output"
fi

for msi in "$release"/*.msi; do
  osslsigncode verify -CAfile "$work/certificate.pem" -in "$msi" >/dev/null 2>&1 || fail "$(basename "$msi") is not signed by the certificate"
done
for zip in "$release"/*.zip; do
  /usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("zelk-upload.exe"))' \
    "$zip" > "$work/program.exe"
  osslsigncode verify -CAfile "$work/certificate.pem" -in "$work/program.exe" >/dev/null 2>&1 ||
    fail "zelk-upload.exe in $(basename "$zip") is not signed by the certificate"
done
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS is not of the shipped files"
[ "$(wc -l < "$release/SHA256SUMS")" -eq 4 ] || fail "SHA256SUMS names $(wc -l < "$release/SHA256SUMS") files, not 4"
/usr/bin/python3 tests/release/check_manifests.py "$release" "$homepage" || fail "the manifests"
grep -qx "commit $(git rev-parse HEAD)" "$release/BUILDINFO" || fail "BUILDINFO names another commit"
grep -qx "SOURCE_DATE_EPOCH $(git log -1 --format=%ct)" "$release/BUILDINFO" || fail "BUILDINFO's SOURCE_DATE_EPOCH"
grep -qxF "homepage $homepage" "$release/BUILDINFO" || fail "BUILDINFO does not record the project's page"
for tool in "${zelk_build_tools[@]}"; do
  grep -q "^$tool [0-9]" "$release/BUILDINFO" || fail "BUILDINFO has no version of $tool"
done

grep -qx "python $(/usr/bin/python3 -c 'import platform; print(platform.python_version())')" "$release/BUILDINFO" ||
  fail "BUILDINFO names another Python than Debian's, which built the release"

echo "release test: the README that the packages ship"
for zip in "$release"/*.zip; do
  /usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("README.txt"))' \
    "$zip" > "$work/README.txt" || { fail "$(basename "$zip") holds no README.txt"; continue; }
  # Nothing that Notepad would show as Markdown, and no file named that the package does not hold.
  if grep -n -e '](' -e '!\[' -e 'docs/' -e '\.md\b' -e '\.png\b' "$work/README.txt"; then
    fail "README.txt in $(basename "$zip") links to what the package does not hold"
  fi
  # For a user of Windows: nothing of Wine, Linux or the project's scripts. The check itself must see
  # a line that does.
  /usr/bin/python3 packaging/write_readme_text.py --check "$work/README.txt" || fail "README.txt in $(basename "$zip") is not for Windows users alone"
  { cat "$work/README.txt"; printf 'Under Wine, give the prefix its fonts first.\r\n'; } >"$work/README-wine.txt"
  if /usr/bin/python3 packaging/write_readme_text.py --check "$work/README-wine.txt" >/dev/null 2>&1; then
    fail "the check of README.txt passes a text that names Wine"
  fi
  [ "$(head -c 3 "$work/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 mark for Notepad"
  grep -q $'\r$' "$work/README.txt" || fail "README.txt's lines do not end in CR LF"
  for section in "Installing" "Using it" "Troubleshooting" "Getting help"; do
    # Read whole: grep -q would stop at the heading, and tr's next write would fail the pipe.
    tr -d '\r' < "$work/README.txt" | grep -x "$section" >/dev/null || fail "README.txt has no section $section"
  done
  tr -d '\r' < "$work/README.txt" | sed -n '/^Getting help$/,$p' | grep -xF "The project's page: $homepage" >/dev/null ||
    fail "README.txt's Getting help does not give the project's page"
  # Scoop users are told the folder that the manifest persists, by its path.
  persisted=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["persist"])' \
    "$release/manifests/scoop/zelk-upload.json")
  grep -F "%USERPROFILE%\scoop\persist\zelk-upload\\$persisted" "$work/README.txt" >/dev/null ||
    fail "README.txt does not name Scoop's persisted folder $persisted"
  # Notepad's way: every text file a .txt with CR LF line ends, and none longer than 100 characters.
  for text in $(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip"); do
    [ "$text" = zelk-upload.exe ] && continue
    [ "${text##*.}" = txt ] || fail "$(basename "$zip") holds $text, which Windows does not open with Notepad"
    /usr/bin/python3 - "$zip" "$text" <<'PYTHON' || fail "$text in $(basename "$zip") is not as Notepad shows it"
import sys, zipfile
text = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode("utf-8-sig")
lines = text.split("\r\n")
bare = [number for number, line in enumerate(lines, 1) if "\n" in line or "\r" in line]
long = [number for number, line in enumerate(lines, 1) if len(line) > 100]
for number in bare[:3]:
    print(f"  line {number} does not end in CR LF")
for number in long[:3]:
    print(f"  line {number} is {len(lines[number - 1])} characters long")
sys.exit(1 if bare or long else 0)
PYTHON
  done
done
echo "release test: the MSIs by Windows Installer's rules"
for msi in "$release"/*.msi; do
  /usr/bin/python3 tests/release/check_msi.py "$msi" || fail "$(basename "$msi") breaks Windows Installer's rules"
done
# The check itself refuses a component that breaks them, as the installer's once did.
mkdir "$work/fixture"
echo "a file" > "$work/fixture/program.txt"
(cd "$work/fixture" && wixl -o fixture.msi "$ZELK_ROOT/tests/release/fixtures/file-key-path.wxs") ||
  fail "the fixture MSI cannot be made"
/usr/bin/python3 tests/release/check_msi.py "$work/fixture/fixture.msi" > "$work/fixture.log" &&
  fail "the rules' check passed an MSI whose per-user component has a file for its key path"
for rule in ICE38 ICE43 ICE64; do
  grep -q "$rule" "$work/fixture.log" || fail "the rules' check missed $rule: $(cat "$work/fixture.log")"
done
# And an MSI that it cannot read: rules checked against no tables would all hold.
head -c 4096 "$work/fixture/fixture.msi" > "$work/fixture/cut.msi"
for unreadable in "$work/fixture/missing.msi" "$work/fixture/cut.msi"; do
  ! /usr/bin/python3 tests/release/check_msi.py "$unreadable" >/dev/null ||
    fail "the rules' check passed an MSI that it cannot read: $(basename "$unreadable")"
done
for msi in "$release"/*.msi; do
  for property in ARPURLINFOABOUT ARPHELPLINK; do
    msiinfo export "$msi" Property | tr -d '\r' | grep -xF "$property	$homepage" >/dev/null ||
      fail "$(basename "$msi") has no $property of the project's page"
  done
done
for msi in "$release"/*.msi; do
  rm -rf "$work/msi" && mkdir "$work/msi"
  (cd "$work/msi" && msiextract "$msi" >/dev/null) || fail "$(basename "$msi") cannot be unpacked"
  found=$(find "$work/msi" -name README.txt | head -1)
  if [ -z "$found" ]; then
    fail "$(basename "$msi") holds no README.txt"
  else
    cmp -s "$found" "$work/README.txt" || fail "the README.txt of $(basename "$msi") is not the zips'"
  fi
done

echo "release test: a rebuild with a tool of another version"
other="$work/other-tools"
cp -r "$release" "$other"
sed -i 's/^\(wixl \).*/\10.0-other/' "$other/BUILDINFO"
if bash scripts/reproduce.sh --release "$other" win32-no-tests > "$work/other-tools.log" 2>&1; then
  fail "reproduce.sh rebuilt a release whose wixl this machine has in another version"
fi
grep -q "wixl: the release was built with 0.0-other" "$work/other-tools.log" ||
  fail "no clear message for another wixl: $(cat "$work/other-tools.log")"
grep -q "^reproduce: building" "$work/other-tools.log" && fail "reproduce.sh built before it refused another wixl"

echo "release test: a signature that carries an unsigned blob"
tampered="$work/tampered"
cp -r "$release" "$tampered"
msi=$(ls "$tampered"/zelk-upload-*-win32.msi)
osslsigncode add -addUnauthenticatedBlob -in "$msi" -out "$work/blob.msi" >/dev/null 2>&1 && mv "$work/blob.msi" "$msi"
osslsigncode verify -CAfile "$work/certificate.pem" -in "$msi" >/dev/null 2>&1 || fail "the tampered MSI no longer verifies: the check proves nothing"
if bash scripts/reproduce.sh --release "$tampered" win32-no-tests > "$work/tampered.log" 2>&1; then
  fail "reproduce.sh took a signature with an unsigned blob: $(cat "$work/tampered.log")"
fi
grep -q "carries data that it does not sign" "$work/tampered.log" || fail "no clear message: $(cat "$work/tampered.log")"

# The platform's msiexec installs each signed MSI, and the signed program starts from where it
# installed it: the installer test of each build, with the signed package.
for preset in win32 win64; do
  bits=${preset#win}
  msi=$(ls "$release"/zelk-upload-*-"$preset".msi)
  ZELK_MSI_PACKAGE="Z:$msi" scripts/wine-entry.sh "build/$preset/bin/e2e_tests.exe" --gtest_filter='InstallerTest.*' \
    </dev/null > "$work/install-$bits.log" 2>&1 || { fail "the signed $preset MSI"; tr -d '\r' < "$work/install-$bits.log"; }
  grep -q "PASSED.*1 test" "$work/install-$bits.log" || fail "the installer test of the signed $preset MSI did not run"
done

if [ $failures -eq 0 ]; then
  echo "release test: passed"
else
  echo "release test: failed ($failures checks)"
  exit 1
fi
