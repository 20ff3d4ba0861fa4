#!/usr/bin/env bash
# Rebuilds the PE fixtures with mingw-w64 (not needed in CI; the .exe files are committed).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
x86_64-w64-mingw32-windres version.rc -O coff -o "$tmp/v64.o"
x86_64-w64-mingw32-gcc -Os -s -nostdlib -e start tiny.c "$tmp/v64.o" -o version64.exe
x86_64-w64-mingw32-gcc -Os -s -nostdlib -e start tiny.c -o noversion64.exe
x86_64-w64-mingw32-windres --target=pe-i386 version.rc -O coff -o "$tmp/v32.o"
x86_64-w64-mingw32-gcc -m32 -Os -c tiny.c -o "$tmp/tiny32.o"
x86_64-w64-mingw32-ld -m i386pe -T /usr/lib/x86_64-linux-gnu/ldscripts/i386pe.x -s -e _start \
  "$tmp/tiny32.o" "$tmp/v32.o" -o version32.exe
