#!/usr/bin/env bash
# Saves pictures of Varnel into build/screenshots, one set per interface language
# (offscreen: no display needed): the main window with samples/customers.dbf, the memo panel
# and navigation list with samples/notes.dbf, the About box, the window at its minimum size,
# the message of a mistyped date, the input box of "replace values", the main window with a filter and a title sort in force,
# the find, sort and visible-columns dialogs, the hex window in each translation, the hex
# print window, the grid's print preview and a printed page of the grid, the SQL window (a
# result, the function and field lists, a syntax error) and the structure editor (with its
# export popup); for Tabulon the main window, its options and about dialogs, and a table
# window with its memo value window.
# Usage: scripts/screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -x "$dir/varnel/varnel" ] || cmake --build "$dir" --target varnel
[ -x "$dir/tests/varnel/varnel_tools_shots" ] || cmake --build "$dir" --target varnel_tools_shots
[ -x "$dir/tests/varnel/varnel_hex_shots" ] || cmake --build "$dir" --target varnel_hex_shots
[ -x "$dir/tests/varnel/varnel_sql_shots" ] || cmake --build "$dir" --target varnel_sql_shots
[ -x "$dir/tests/varnel/varnel_structure_shots" ] ||
  cmake --build "$dir" --target varnel_structure_shots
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
  LC_ALL= LC_MESSAGES="$lang.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$dir/tests/varnel/varnel_structure_shots" "$out" "$l"
  # The hex window in each translation, its print window, the grid's print preview and its
  # first page as printed (PDF turned into a picture by pdftoppm).
  LC_ALL= LC_MESSAGES="$lang.UTF-8" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$dir/tests/varnel/varnel_hex_shots" "$work/notes.dbf" NOTE "$out" "$l"
  pdftoppm -png -r 60 -singlefile "$out/grid-print-$l.pdf" "$out/grid-print-page-$l"
  echo "$out/grid-print-page-$l.png"
done
# Tabulon: the main window with two tables, the options and about dialogs, in English and
# Russian (settings and work folder in the temporary home).
[ -x "$dir/tabulon/tabulon" ] || cmake --build "$dir" --target tabulon
for lang in English Russian; do
  for view in main options about; do
    HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen TABULON_LANG="$lang" \
      TABULON_SCREENSHOT_VIEW="$view" TABULON_SCREENSHOT="$out/tabulon-$view-$lang.png" \
      "$dir/tabulon/tabulon" "$work/customers.dbf" "$work/notes.dbf"
    echo "$out/tabulon-$view-$lang.png"
  done
  # The structure editor over a copy of the table.
  [ -x "$dir/tests/tabulon/tabulon_structure_shots" ] ||
    cmake --build "$dir" --target tabulon_structure_shots
  HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$dir/tests/tabulon/tabulon_structure_shots" "$work/customers.dbf" \
    "$out/tabulon-structure-$lang.png" "$lang"
done
# Tabulon's SQL panel with a SELECT run and its result window beside the table.
[ -x "$dir/tests/tabulon/tabulon_sql_shots" ] || cmake --build "$dir" --target tabulon_sql_shots
for l in en ru; do
  mkdir -p "$work/sql-$l"
  cp samples/customers.dbf "$work/sql-$l/"
  HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$dir/tests/tabulon/tabulon_sql_shots" "$work/sql-$l" "$out" "$l"
done
# Tabulon's find, sort, advanced statistics and statistics windows over a copy of the sample.
[ -x "$dir/tests/tabulon/tabulon_find_shots" ] || cmake --build "$dir" --target tabulon_find_shots
for lang in English Russian; do
  cp samples/customers.dbf "$work/find_$lang.dbf"
  HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$dir/tests/tabulon/tabulon_find_shots" "$work/find_$lang.dbf" "$out" "$lang" "$lang"
done
# Tabulon's code page dialog and print preview.
for lang in English Russian; do
  for view in codepage preview; do
    HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen TABULON_LANG="$lang" \
      TABULON_SCREENSHOT_VIEW="$view" TABULON_SCREENSHOT="$out/tabulon-$view-$lang.png" \
      "$dir/tabulon/tabulon" "$work/customers.dbf"
    echo "$out/tabulon-$view-$lang.png"
  done
done
# A Tabulon table window with deleted rows, the filter panel and the memo value window.
[ -x "$dir/tests/tabulon/tabulon_table_shots" ] || cmake --build "$dir" --target tabulon_table_shots
for lang in English Russian; do
  HOME="$work/home" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$dir/tests/tabulon/tabulon_table_shots" "$out" "$lang"
done
