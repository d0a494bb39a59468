#!/usr/bin/env bash
# Packs the build folder, installs the package as a user would (apt-get, as root), checks the
# installed programs and desktop files, and removes the package again (also on a failure).
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

bash scripts/package.sh >/dev/null
deb=(build/varnel_*.deb)
version=$(dpkg-deb -f "${deb[0]}" Version)
echo "package: ${deb[0]} ($version)"
# The libraries come from dpkg-shlibdeps, the plugin by hand; the manual pages are in it
# (minimal systems may leave them out when installing).
depends=$(dpkg-deb -f "${deb[0]}" Depends)
grep -q "libqt6widgets6" <<<"$depends" || { echo "no computed dependencies: $depends"; exit 1; }
grep -q "libqt6svg6" <<<"$depends"
contents=$(dpkg-deb -c "${deb[0]}")
for page in varnel tabulon varnel-cli; do
  grep -q "usr/share/man/man1/$page.1.gz" <<<"$contents"
done

work=$(mktemp -d)
cleanup() {
  if dpkg -s varnel >/dev/null 2>&1; then $SUDO apt-get remove -y -qq varnel >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
$SUDO apt-get install -y -qq "./${deb[0]}" >/dev/null
test -x /usr/bin/varnel && test -x /usr/bin/tabulon && test -x /usr/bin/varnel-cli

# The programs from the installed files.
# Tabulon has a file version of its own, the one its installed AppStream data gives.
tabulon_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  /usr/share/metainfo/org.example.tabulon.Tabulon.metainfo.xml)
for program in varnel tabulon varnel-cli; do
  expected="$program $version"
  [ "$program" = tabulon ] && expected="tabulon $tabulon_version"
  [ "$("/usr/bin/$program" --version)" = "$expected" ] || {
    echo "$program --version: $("/usr/bin/$program" --version), expected $expected"; exit 1; }
done
cp samples/* "$work/"
info=$(/usr/bin/varnel-cli info "$work/customers.dbf")
grep -q "^Version byte:" <<<"$info"
export HOME="$work" QT_QPA_PLATFORM=offscreen
VARNEL_SCREENSHOT="$work/varnel.png" /usr/bin/varnel "$work/notes.dbf" 2>/dev/null
TABULON_SCREENSHOT="$work/tabulon.png" TABULON_LANG=Russian /usr/bin/tabulon 2>/dev/null
test -s "$work/varnel.png" && test -s "$work/tabulon.png"

# Desktop entries, AppStream data, icons and translations.
ids=(org.example.varnel.Varnel org.example.tabulon.Tabulon)
for id in "${ids[@]}"; do
  desktop-file-validate "/usr/share/applications/$id.desktop"
  appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >/dev/null
  test -f "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  test -f "/usr/share/icons/hicolor/48x48/apps/$id.png"
done
test -f /usr/share/tabulon/translations/tabulon_ru.qm

# The DBF type: by name, and by the header for a table named otherwise.
update-mime-database /usr/share/mime
cp "$work/customers.dbf" "$work/customers-copy"
for file in "$work/customers.dbf" "$work/customers-copy"; do
  type=$(xdg-mime query filetype "$file")
  [ "$type" = "application/x-dbf" ] || { echo "xdg-mime: $file is $type"; exit 1; }
done

$SUDO apt-get remove -y -qq varnel >/dev/null
test ! -e /usr/bin/varnel-cli
echo "package test: passed"
