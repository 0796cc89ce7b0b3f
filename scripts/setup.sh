#!/usr/bin/env bash
# Installs the Debian packages Vireo needs to build, run and test. Idempotent: quiet and
# quick when everything is present; runs `apt-get update` only when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    qt6-qpa-plugins fonts-dejavu-core
    libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev
    libzint-dev libxlsxwriter-dev libsodium-dev
    postgresql postgresql-contrib libpq-dev
    poppler-utils zbar-tools unzip xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
