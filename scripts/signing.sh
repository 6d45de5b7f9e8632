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
    -n "Zelk Upload")
  [ -z "${ZELK_TIMESTAMP_URL:-}" ] || args+=(-ts "$ZELK_TIMESTAMP_URL")
  rm -f "$2"
  if ! osslsigncode "${args[@]}" -in "$1" -out "$2" >/dev/null 2>&1; then
    rm -f "$2"
    echo "release: signing $(basename "$1") failed" >&2
    return 1
  fi
}

# zelk_is_signed FILE
zelk_is_signed() {
  local signature status
  signature=$(mktemp -u)
  osslsigncode extract-signature -in "$1" -out "$signature" >/dev/null 2>&1
  status=$?
  rm -f "$signature"
  return $status
}

# zelk_attach_signature SIGNED UNSIGNED OUT: OUT is UNSIGNED with SIGNED's signature attached,
# which is SIGNED byte for byte where UNSIGNED is the same build. Whether the signature's chain
# is trusted here is not asked (osslsigncode then fails, but writes OUT): the bytes tell.
zelk_attach_signature() {
  local signature
  signature=$(mktemp -u)
  rm -f "$3"
  if osslsigncode extract-signature -in "$1" -out "$signature" >/dev/null 2>&1; then
    osslsigncode attach-signature -sigin "$signature" -in "$2" -out "$3" >/dev/null 2>&1 || true
  fi
  rm -f "$signature"
  [ -s "$3" ]
}
