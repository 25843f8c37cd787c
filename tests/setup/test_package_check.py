#!/usr/bin/python3
"""Runs the package check on this build: with setup.sh's list as it stands it
passes; with a package the build needs left out of the list it fails and names
that package."""
import subprocess
import sys

check, build = sys.argv[1], sys.argv[2]

# (packages left out of the list, expected exit status, text the output must hold)
cases = [
    ([], 0, "come from setup.sh's list"),
    # Qt Charts' CMake files need Qt6OpenGL's, which no package named
    # there depends on.
    (["libqt6opengl6-dev"], 1, "libqt6opengl6-dev"),
    # qt6-base-dev comes in as a dependency of qt6-charts-dev, so leaving it
    # out alone is fine; leaving out Qt Charts is not.
    (["qt6-base-dev"], 0, "come from setup.sh's list"),
    (["qt6-charts-dev"], 1, "qt6-charts-dev"),
    (["libsodium-dev"], 1, "libsodium-dev"),
    # The checks of the Debian packages.
    (["lintian"], 1, "lintian"),
    (["desktop-file-utils"], 1, "desktop-file-utils"),
]
failed = 0
for drop, status, text in cases:
    args = [sys.executable, check, build] + [a for p in drop for a in ("--drop", p)]
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != status or text not in r.stdout:
        failed += 1
        print(f"FAIL without {drop or 'nothing'}: exit {r.returncode} (want {status}), "
              f"output lacks {text!r}:\n{r.stdout}{r.stderr}")
    else:
        print(f"ok   without {drop or 'nothing'}")
sys.exit(1 if failed else 0)
