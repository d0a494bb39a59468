#!/usr/bin/env bash
# Installs what is missing, builds, and shows the bundled sample table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
./build/cli/varnel-cli info samples/customers.dbf
./build/cli/varnel-cli dump samples/customers.dbf
