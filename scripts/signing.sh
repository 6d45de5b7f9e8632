# Sourced by the release and reproduce commands: Authenticode signatures, made and checked with
# osslsigncode. A release is signed when ZELK_SIGNING_PKCS12 names a PKCS#12 file that holds the
# certificate and its key, and ZELK_SIGNING_PASSWORD_FILE a file that holds its password; the
# password reaches osslsigncode and openssl in that file only, never on a command line or in
# their output. ZELK_TIMESTAMP_URL, where set, names a time-stamp server (RFC 3161).

zelk_signing_configured() {
  [ -n "${ZELK_SIGNING_PKCS12:-}" ]
}

# Fails with a message, before anything is built, where the certificate cannot be opened.
zelk_check_signing_key() {
  local file=${ZELK_SIGNING_PKCS12}
  [ -r "$file" ] || { echo "release: the certificate $file cannot be read" >&2; return 1; }
  [ -r "${ZELK_SIGNING_PASSWORD_FILE:-}" ] ||
    { echo "release: ZELK_SIGNING_PASSWORD_FILE must name a readable file that holds the certificate's password" >&2; return 1; }
  if ! openssl pkcs12 -in "$file" -passin "file:$ZELK_SIGNING_PASSWORD_FILE" -noout >/dev/null 2>&1; then
    echo "release: the certificate $file cannot be opened with the password given: wrong password, or not a PKCS#12 file" >&2
    return 1
  fi
}

# zelk_sign IN OUT: OUT is IN with a SHA-256 Authenticode signature.
zelk_sign() {
  local args=(sign -pkcs12 "$ZELK_SIGNING_PKCS12" -readpass "$ZELK_SIGNING_PASSWORD_FILE" -h sha256
    -n "$(zelk_app_field NAME)")
  [ -z "${ZELK_TIMESTAMP_URL:-}" ] || args+=(-ts "$ZELK_TIMESTAMP_URL")
  local output
  rm -f "$2"
  # The password is in a file: what osslsigncode says holds none of it.
  if ! output=$(osslsigncode "${args[@]}" -in "$1" -out "$2" 2>&1); then
    rm -f "$2"
    echo "release: signing $(basename "$1") failed; osslsigncode says:" >&2
    printf '%s\n' "$output" | sed 's/^/  /' >&2
    return 1
  fi
}

# osslsigncode writes only to a file that does not exist yet: a name in a folder of one's own,
# which no other user can make a file in first.
zelk_signature_folder() {
  mktemp -d "${TMPDIR:-/tmp}/zelk-signature.XXXXXX"
}

# zelk_unsigned_additions FILE: what the file's signature carries outside what it signs, other
# than a time stamp, one line each: a blob (osslsigncode add -addUnauthenticatedBlob) or a nested
# signature. Anyone can add such data to a signed file and it still verifies, so a release's
# file that carries any is not the release as it was signed.
zelk_unsigned_additions() {
  local details
  details=$(osslsigncode verify -in "$1" 2>&1 || true)
  printf '%s\n' "$details" | grep -i "Unauthenticated Data Blob" || true
  printf '%s\n' "$details" | grep -E "^Signature Index: [1-9]" | sed 's/$/: a nested signature/' || true
}

# zelk_is_signed FILE
zelk_is_signed() {
  local folder status
  folder=$(zelk_signature_folder)
  osslsigncode extract-signature -in "$1" -out "$folder/signature" >/dev/null 2>&1
  status=$?
  rm -rf "$folder"
  return $status
}

# zelk_attach_signature SIGNED UNSIGNED OUT: OUT is UNSIGNED with SIGNED's signature attached,
# which is SIGNED byte for byte where UNSIGNED is the same build. Whether the signature's chain
# is trusted here is not asked (osslsigncode then fails, but writes OUT): the bytes tell.
zelk_attach_signature() {
  local folder output
  folder=$(zelk_signature_folder)
  rm -f "$3"
  if output=$(osslsigncode extract-signature -in "$1" -out "$folder/signature" 2>&1); then
    # Fails where the chain is not trusted here, after writing OUT: its bytes tell, not this.
    osslsigncode attach-signature -sigin "$folder/signature" -in "$2" -out "$3" >/dev/null 2>&1 || true
  else
    echo "reproduce: the signature of $(basename "$1") cannot be taken out; osslsigncode says:" >&2
    printf '%s\n' "$output" | sed 's/^/  /' >&2
  fi
  rm -rf "$folder"
  [ -s "$3" ]
}
