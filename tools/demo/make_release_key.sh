#!/usr/bin/env bash
# A throw-away release signing key pair (ECDSA P-256) for the demo and the
# end-to-end checks: FOLDER/release-key.pem (private, for the release tool's
# --sign) and FOLDER/release-key.pub.pem (public, for FENWIX_RELEASE_KEYS).
# An existing pair is kept. Usage: make_release_key.sh FOLDER
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -s release-key.pem ] && [ -s release-key.pub.pem ] && exit 0
openssl ecparam -name prime256v1 -genkey -noout -out release-key.pem
openssl ec -in release-key.pem -pubout -out release-key.pub.pem 2>/dev/null
