#!/usr/bin/env bash
# Signs a Windows installer release for the update feed.
#
#   scripts/sign_release.sh PRIVATE_KEY.pem VERSION BUILD PATH INSTALLER.exe
#
# Prints the feed entry for "windows-inno-x64" (version, build, path, size, sha256, signature).
# The signed message is six lines, each ended by a line feed: the label from
# scripts/release_key/velk-release-public.txt, the version, the build, the path exactly as in the
# feed, the size in decimal and the SHA-256 in lower case. The signature is RSA PKCS#1 v1.5 over
# SHA-256 with the 3072-bit release key, in Base64.
#
# The private key stays off this repository. Before signing, the script checks that it is the
# pair of the public key the application is built with, and verifies its own signature.
set -euo pipefail

if [ "$#" -ne 5 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
key=$1 version=$2 build=$3 path=$4 installer=$5
here=$(cd "$(dirname "$0")" && pwd)
public="$here/release_key/velk-release-public.txt"

label=$(sed -n 's/^label //p' "$public")
modulus=$(sed -n 's/^modulus //p' "$public" | tr 'a-f' 'A-F')
[ "${#label}" -eq 24 ] || { echo "the label in $public is not 24 characters" >&2; exit 1; }
own=$(openssl rsa -in "$key" -noout -modulus | sed 's/^Modulus=//')
[ "$own" = "$modulus" ] || { echo "$key is not the pair of $public" >&2; exit 1; }

[[ "$version" =~ ^[0-9]{1,10}(\.[0-9]{1,10}){0,2}$ ]] || { echo "bad version: $version" >&2; exit 1; }
[[ "$build" =~ ^[0-9]{1,10}$ ]] || { echo "bad build: $build" >&2; exit 1; }
[[ "$path" =~ ^[a-zA-Z0-9][a-zA-Z0-9._-]*(/[a-zA-Z0-9][a-zA-Z0-9._-]*)*\.exe$ ]] && [ "${#path}" -le 250 ] \
  || { echo "bad path: $path" >&2; exit 1; }

size=$(stat -c %s "$installer")
sha=$(sha256sum "$installer" | cut -d' ' -f1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n%s\n%s\n%s\n%s\n%s\n' "$label" "$version" "$build" "$path" "$size" "$sha" > "$work/message"
openssl dgst -sha256 -sign "$key" -out "$work/signature" "$work/message"
openssl rsa -in "$key" -pubout -out "$work/public.pem" 2>/dev/null
openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature" "$work/message" >/dev/null
signature=$(base64 -w0 "$work/signature")

cat <<JSON
"windows-inno-x64": {
  "version": "$version",
  "build": "$build",
  "path": "$path",
  "size": $size,
  "sha256": "$sha",
  "signature": "$signature"
}
JSON
