#!/bin/bash
# Runs lintian on the three packages: errors fail, warnings are listed.
#     lintian.sh LINTIAN PACKAGE_DIR
set -uo pipefail
lintian=$1 packages=$2
debs=("$packages"/*.deb)
[ -e "${debs[0]}" ] || { echo "no packages in $packages"; exit 1; }
out=$("$lintian" --allow-root --fail-on none --display-info "${debs[@]}" 2>&1)
echo "$out"
if echo "$out" | grep -q '^E: '; then
  echo "lintian found errors"
  exit 1
fi
echo "lintian: no errors in ${#debs[@]} packages"
