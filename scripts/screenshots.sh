#!/usr/bin/env bash
# Saves pictures of Varnel into build/screenshots, one set per interface language
# (offscreen: no display needed): the main window with samples/customers.dbf, the memo panel
# and navigation list with samples/notes.dbf, the About box, the window at its minimum size,
# the message of a mistyped date, the input box of "replace values", the main window with a filter and a title sort in force,
# and the find, sort and visible-columns dialogs.
# Usage: scripts/screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -x "$dir/varnel/varnel" ] || cmake --build "$dir" --target varnel
[ -x "$dir/tests/varnel/varnel_tools_shots" ] || cmake --build "$dir" --target varnel_tools_shots
[ -x "$dir/tests/varnel/varnel_sql_shots" ] || cmake --build "$dir" --target varnel_sql_shots
out="$dir/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program opens tables for writing: show copies, never the samples themselves.
cp samples/customers.dbf samples/notes.dbf samples/notes.dbt "$work/"
shoot() {  # language, picture name, view, table
  LC_ALL= LC_MESSAGES="$1.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    VARNEL_SCREENSHOT="$out/$2.png" VARNEL_SCREENSHOT_VIEW="$3" "$dir/varnel/varnel" "$4"
  echo "$out/$2.png"
}
for lang in en_US ru_RU uk_UA; do
  l=${lang%_*}
  shoot "$lang" "varnel-$l" "" "$work/customers.dbf"
  shoot "$lang" "varnel-memo-$l" memo "$work/notes.dbf"
  shoot "$lang" "varnel-about-$l" about "$work/customers.dbf"
  shoot "$lang" "varnel-min-$l" min "$work/customers.dbf"
  shoot "$lang" "varnel-message-$l" message "$work/customers.dbf"
  shoot "$lang" "varnel-replace-$l" replace "$work/customers.dbf"
  LC_ALL= LC_MESSAGES="$lang.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$dir/tests/varnel/varnel_tools_shots" "$work/customers.dbf" "$out" "$l"
  LC_ALL= LC_MESSAGES="$lang.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$dir/tests/varnel/varnel_sql_shots" "$work" "$out" "$l"
done
