#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: returns at once when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  bison flex
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  python3 python3-dbf python3-dbfread libdbd-xbase-perl
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  xvfb xauth fonts-dejavu-core
  time
  qt6-translations-l10n libqt6svg6
  postgresql sqlite3 libxml2-utils pgdbf
  xdg-utils
  poppler-utils
  libqscintilla2-qt6-dev
  libxlsxwriter-dev python3-openpyxl
  dpkg-dev file desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl
  hicolor-icon-theme
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
