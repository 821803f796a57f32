#!/usr/bin/env bash
# Installs 32-bit Wine (Debian's wine32:i386, after adding the i386 package architecture),
# which runs the 32-bit Windows build in the tests.
#
# Where the kernel runs 32-bit programs (scripts/runs-32bit.sh), a failed install is an
# error. Where it does not, 32-bit Wine can only run under qemu-user, which the tests give
# one try: qemu-user is installed too, and a failed install only leaves the 32-bit tests
# to report themselves skipped. It never undoes what it did not do itself.
set -euo pipefail
cd "$(dirname "$0")/.."

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

runs32=yes
why32="$(bash scripts/runs-32bit.sh)" || runs32=no

wanted=(wine32:i386)
if [ "$runs32" = no ]; then
    wanted+=(qemu-user)
fi
missing=()
for package in "${wanted[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
addedArchitecture=no

# A failure: an error where 32-bit programs run, else a warning (and the i386 architecture
# removed again if this script added it and nothing of it got installed).
cannot() {
    if [ "$runs32" = yes ]; then
        echo "error: $1; this machine runs 32-bit programs, so the 32-bit Windows build must be tested" >&2
        exit 1
    fi
    echo "warning: $1 ($why32); the 32-bit Windows tests will report themselves skipped" >&2
    if [ "$addedArchitecture" = yes ] && [ -z "$(dpkg-query -W -f='${Package}:${Architecture}\n' 2>/dev/null | grep ':i386$' || true)" ]; then
        $sudo dpkg --remove-architecture i386 || true
        $sudo apt-get update -q >/dev/null 2>&1 || true
    fi
    exit 0
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 package architecture for 32-bit Wine"
    $sudo dpkg --add-architecture i386 || cannot "dpkg cannot add the i386 architecture"
    addedArchitecture=yes
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q || cannot "apt-get update failed with the i386 architecture"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" ||
    cannot "apt-get cannot install ${missing[*]}"
