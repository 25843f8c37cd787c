#!/usr/bin/python3
"""Checks that scripts/setup.sh names every Debian package the build uses.

The build uses a package when CMake found one of its files (a package
configuration, a library, a header folder, a program) or when a built
program or library links one of its shared libraries. Each such package must
be named in setup.sh's list or be a dependency (Depends or Pre-Depends, at
any depth) of a package named there; otherwise a fresh machine, which gets
only what setup.sh installs, could not build or run the project.

    check_packages.py BUILD_DIR [--setup scripts/setup.sh] [--drop PACKAGE ...]

--drop leaves a package out of setup.sh's list, to show that the check
notices it missing. Exit status 0 when every package is covered, 1 (naming
each uncovered package and the file that needs it) when not.
"""
import argparse
import os
import re
import subprocess
import sys


def setup_packages(setup_path):
    """The package names of the packages=( ... ) list in setup.sh."""
    text = open(setup_path, encoding="utf-8").read()
    m = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not m:
        sys.exit(f"check_packages: no packages=( ... ) list in {setup_path}")
    names = []
    for line in m.group(1).splitlines():
        line = line.split("#", 1)[0]
        names.extend(line.split())
    return names


def installed_packages():
    """name -> (depends, provides) of every installed package, names without arch."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f",
         "${Package}\t${db:Status-Abbrev}\t${Provides}\t${Depends}, ${Pre-Depends}\n"],
        check=True, capture_output=True, text=True).stdout
    packages, providers = {}, {}
    for line in out.splitlines():
        name, status, provides, depends = (line.split("\t") + ["", "", ""])[:4]
        if not status.startswith("ii"):
            continue
        alternatives = []
        for clause in depends.split(","):
            options = [re.sub(r"[\s(:].*", "", o.strip()) for o in clause.split("|")]
            options = [o for o in options if o]
            if options:
                alternatives.append(options)
        packages[name] = alternatives
        for p in provides.split(","):
            p = re.sub(r"[\s(:].*", "", p.strip())
            if p:
                providers.setdefault(p, []).append(name)
    return packages, providers


def covered_by(named, packages, providers):
    """Every installed package reached from the named ones through dependencies."""
    seen, todo = set(), list(named)
    while todo:
        name = todo.pop()
        for real in [name] + providers.get(name, []):
            if real in seen or real not in packages:
                continue
            seen.add(real)
            for options in packages[real]:
                todo.extend(options)
    return seen


def cache_files(build_dir):
    """Files CMake found, read from the build's CMakeCache.txt."""
    files = []
    for line in open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8"):
        m = re.match(r"^([A-Za-z0-9_.+-]+):(PATH|FILEPATH)=(/.+)$", line.rstrip("\n"))
        if not m or m.group(3).endswith("-NOTFOUND"):
            continue
        name, kind, value = m.groups()
        if kind == "PATH" and name.endswith("_DIR") and os.path.isdir(value):
            # A package configuration folder: the package is the one owning
            # its configuration file, not every package with a file there.
            base = name[:-4]
            for candidate in (f"{base}Config.cmake", f"{base.lower()}-config.cmake"):
                if os.path.exists(os.path.join(value, candidate)):
                    files.append(os.path.join(value, candidate))
                    break
            else:
                files.append(value)
        elif kind == "FILEPATH" and os.path.exists(value):
            files.append(value)
    return files


def linked_files(build_dir):
    """Shared libraries that the built programs and libraries load."""
    files = set()
    for root, _, names in os.walk(os.path.join(build_dir, "bin")):
        for n in names:
            path = os.path.join(root, n)
            if not os.access(path, os.X_OK) and ".so" not in n:
                continue
            with open(path, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue
            out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
            for line in out.splitlines():
                m = re.search(r"=>\s+(/\S+)", line) or re.match(r"\s*(/\S+)", line)
                if m and not os.path.realpath(m.group(1)).startswith(os.path.realpath(build_dir)):
                    files.add(m.group(1))
    return sorted(files)


def owners(paths):
    """path -> owning package (or None). Tries the merged-/usr twin of a path too."""
    def twins(p):
        real = os.path.realpath(p)
        out = [p, real]
        for q in (p, real):
            if q.startswith("/usr/lib/") or q.startswith("/usr/bin/") or q.startswith("/usr/sbin/"):
                out.append(q[4:])
            elif q.startswith(("/lib/", "/lib64/", "/bin/", "/sbin/")):
                out.append("/usr" + q)
        return list(dict.fromkeys(out))

    candidates = sorted({t for p in paths for t in twins(p)})
    found = {}
    if candidates:
        out = subprocess.run(["dpkg", "-S"] + candidates, capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^([^:]+)(?::[^:]+)?: (/.*)$", line)
            if m and "diversion" not in line:
                for pkg in m.group(1).split(","):
                    found.setdefault(m.group(2), pkg.strip().split(":")[0])
    return {p: next((found[t] for t in twins(p) if t in found), None) for p in paths}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--setup", default=os.path.join(os.path.dirname(__file__), "setup.sh"))
    ap.add_argument("--drop", action="append", default=[])
    args = ap.parse_args()

    named = [p for p in setup_packages(args.setup) if p not in args.drop]
    packages, providers = installed_packages()
    not_installed = [p for p in named if p not in packages and p not in providers]
    covered = covered_by(named, packages, providers)

    used = cache_files(args.build_dir) + linked_files(args.build_dir)
    problems, unowned = {}, []
    for path, pkg in owners(used).items():
        if pkg is None:
            unowned.append(path)
        elif pkg not in covered:
            problems.setdefault(pkg, path)

    for p in not_installed:
        print(f"check_packages: {p} is named in setup.sh but not installed")
    for path in unowned:
        if not path.startswith(("/usr/local/", "/opt/", os.path.expanduser("~"))):
            continue
        print(f"check_packages: note: {path} comes from no Debian package")
    for pkg, path in sorted(problems.items()):
        print(f"check_packages: the build uses {pkg} ({path}), "
              f"which setup.sh neither names nor installs as a dependency")
    if problems or not_installed:
        return 1
    print(f"check_packages: all {len(set(owners(used).values()) - {None})} packages the build uses "
          f"come from setup.sh's list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
