#!/bin/bash
# Builds the Debian packages into BUILD_DIR/packages with cpack, unless they
# are there already and newer than the programs and libraries they carry.
#     make_packages.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
packages=$build/packages
stale=0
for name in membercard libcardcmd libcardcmd-dev; do
  deb=$(ls "$packages/${name}_"*.deb 2>/dev/null | head -n1 || true)
  if [ -z "$deb" ]; then stale=1; break; fi
  for f in "$build"/bin/frontdesk "$build"/bin/backdesk "$build"/bin/makestore "$build"/bin/lib*.so \
           "$build"/CPackConfig.cmake; do
    if [ -e "$f" ] && [ "$f" -nt "$deb" ]; then stale=1; fi
  done
done
if [ $stale -eq 0 ]; then
  echo "packages in $packages are up to date"
  exit 0
fi
rm -f "$packages"/*.deb
cd "$build"
"$cpack" --config CPackConfig.cmake
