#!/usr/bin/env bash
# Installs what is missing, builds, shows the bundled sample table, and opens it in Varnel
# when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
./build/cli/varnel-cli info samples/customers.dbf
./build/cli/varnel-cli dump samples/customers.dbf
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./build/varnel/varnel samples/customers.dbf
else
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): not starting the Varnel window."
  echo "Pictures of it without a display: scripts/screenshots.sh"
fi
