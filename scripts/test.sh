#!/usr/bin/env bash
# Sets everything up, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Every Debian package the build found or links must come from setup.sh's list.
/usr/bin/python3 scripts/check_packages.py build
# The Debian packages, from the build just made (tests/packaging checks them).
(cd build && rm -f packages/*.deb && cpack --config CPackConfig.cmake)
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j 2 --timeout 600
