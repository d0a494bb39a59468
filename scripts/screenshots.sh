#!/usr/bin/env bash
# Saves pictures of Varnel's main window with samples/customers.dbf open, one per interface
# language, into build/screenshots (offscreen: no display needed).
# Usage: scripts/screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -x "$dir/varnel/varnel" ] || cmake --build "$dir" --target varnel
out="$dir/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program opens tables for writing: show a copy, never the sample itself.
cp samples/customers.dbf "$work/customers.dbf"
for lang in en_US ru_RU uk_UA; do
  LC_ALL= LC_MESSAGES="$lang.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    VARNEL_SCREENSHOT="$out/varnel-${lang%_*}.png" "$dir/varnel/varnel" "$work/customers.dbf"
  echo "$out/varnel-${lang%_*}.png"
done
