#!/usr/bin/env bash
# Tells whether this machine's kernel runs 32-bit x86 programs: it writes the smallest such
# program (96 bytes: an ELF header, one program header and three instructions that end the
# process with status 42 through the 32-bit system call gate) and starts it.
#
#   scripts/runs-32bit.sh     exit 0: it does; exit 1: it does not, and why on stdout
#
# VELKOR_NO_32BIT=1 (or =kernel) answers "no" without trying, so that what the project does
# on a machine without 32-bit support can be tried on one with it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${VELKOR_NO_32BIT:-}" ] && [ "${VELKOR_NO_32BIT}" != 0 ]; then
    echo "VELKOR_NO_32BIT=$VELKOR_NO_32BIT is set: this machine is taken to run no 32-bit programs"
    exit 1
fi

# In the build folder, where programs may run (a temporary folder may forbid it).
mkdir -p build
folder="$(mktemp -d build/32bit-probe.XXXXXX)"
trap 'rm -rf "$folder"' EXIT
probe="$folder/exit42"
# ELF header: 32-bit, little-endian, executable, i386, entry 0x08048054, one program header.
# Program header: the whole file loaded at 0x08048000, readable and executable.
# Code: mov eax, 1 (exit); mov ebx, 42; int 0x80.
printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
    '\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"
status=0
error="$("$probe" 2>&1)" || status=$?
if [ "$status" -eq 42 ]; then
    exit 0
fi
echo "the kernel runs no 32-bit programs (a minimal 32-bit x86 program ended with status $status${error:+: $error})"
exit 1
