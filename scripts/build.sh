#!/usr/bin/env bash
# Configures and builds into a build folder.
# Usage: scripts/build.sh [--sanitize] [--release]   (build folder: build, build-asan or build-release)
# JOBS=n limits the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for a in "$@"; do
  case "$a" in
    --sanitize) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON) ;;
    --release) dir=build-release; args=(-DCMAKE_BUILD_TYPE=Release) ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" ${JOBS:+-j"$JOBS"}
