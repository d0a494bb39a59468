#!/usr/bin/env bash
# Builds the Debian package build/varnel_<version>_amd64.deb from the build folder (which is
# brought up to date first; an up-to-date folder is only packed). Its run-time dependencies
# are worked out by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -f build/varnel_*.deb
(cd build && cpack -G DEB)
