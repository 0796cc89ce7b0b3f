#!/usr/bin/env bash
# Sets up, builds and starts Vireo on the workstation's embedded SQLite database
# (data folder: $VIREO_HOME, else ~/.local/share/Vireo/Vireo).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/app/vireo "$@"
