#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine: installs the Debian packages the
# project needs, builds it into build/, and writes the delivered database set
# into the programs' folder (build/bin) when that folder holds none.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite
  libgl-dev libegl-dev libglu1-mesa-dev
  libsodium-dev nettle-dev libsqlite3-dev sqlite3
  # xlsx export of long lists (its pkg-config file links zlib as well)
  libxlsxwriter-dev zlib1g-dev
  # Qt's own dialogs and buttons in Chinese
  qt6-translations-l10n
  # tests: independent readers of exported files and printed pages, fonts,
  # a private X display with a window manager for the window-stacking test
  python3 python3-xlrd python3-openpyxl unrtf poppler-utils
  fonts-wqy-microhei
  xvfb xdotool openbox x11-utils
  # real card readers: pcsc-lite, and its virtual reader for the tests
  libpcsclite-dev pcscd vsmartcard-vpcd
  # a PostgreSQL server for the shops with many tills: libpq for the store's
  # server backend and the test support, the server itself (initdb, pg_ctl,
  # postgres) for the tests' throwaway cluster, and its client programs
  # (pg_isready, psql) for that cluster's start-up check
  libpq-dev postgresql-15 postgresql-client-15
  # Debian packages: dpkg-shlibdeps for their dependencies, gzip for their
  # change logs, and their checks
  dpkg-dev gzip lintian desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # Installing the server would create a default cluster and try to start
  # it (as a service, which a container without an init system may not
  # manage). The tests run their own private cluster and need neither: when
  # the server is new on this machine, install its cluster manager first and
  # tell it to create no default cluster.
  if [[ " ${missing[*]} " == *" postgresql-15 "* ]] && [ ! -e /etc/postgresql/15 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends postgresql-common
    if ! grep -q '^create_main_cluster' /etc/postgresql-common/createcluster.conf; then
      echo 'create_main_cluster = false' | $sudo tee -a /etc/postgresql-common/createcluster.conf >/dev/null
    fi
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ ! -e build/bin/print.dll ]; then
  build/bin/makestore build/bin
fi
