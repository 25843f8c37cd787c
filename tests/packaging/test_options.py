#!/usr/bin/python3
"""The command lines of frontdesk, backdesk and makestore: --help and
--version answer without a display, anything unknown is refused with the
usage and exit status 2, and the front desk's and back office's files are
for their owner and group only.

    test_options.py BIN_DIR VERSION
"""
import os
import subprocess
import sys
import tempfile
import time

bin_dir, version = sys.argv[1], sys.argv[2]
failures = []


def run(program, *args, env=None):
    e = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    e.update(env or {})
    p = subprocess.run([os.path.join(bin_dir, program), *args], capture_output=True, text=True,
                       env=e, timeout=60)
    return p.returncode, p.stdout, p.stderr


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


# (program, arguments, exit status, text expected on stdout, text expected on stderr)
cases = []
for prog in ("frontdesk", "backdesk"):
    cases += [
        (prog, ["--help"], 0, f"用法：{prog} [--data 数据文件夹 | --server 连接设置]", ""),
        (prog, ["-h"], 0, "--version", ""),
        (prog, ["--version"], 0, f"{prog} {version}\n", ""),
        (prog, ["-platform", "offscreen", "--version"], 0, f"{prog} {version}", ""),
        (prog, ["--data", "/tmp", "--version"], 0, version, ""),
        (prog, ["--bogus"], 2, "", "无法识别的选项“--bogus”"),
        (prog, ["-x"], 2, "", f"用法：{prog}"),
        (prog, ["stray"], 2, "", "多余的参数“stray”"),
        (prog, ["--data"], 2, "", "--data 后面缺少数据文件夹"),
        (prog, ["--data="], 2, "", "--data 后面缺少数据文件夹"),
        (prog, ["-platform"], 2, "", "-platform 后面缺少值"),
        (prog, ["--server"], 2, "", "--server 后面缺少数据库连接设置"),
        (prog, ["--data", "/tmp", "--server", "service=shop"], 2, "", "--data 和 --server 只能给一个"),
        # A password on a command line is visible to every user of the machine.
        (prog, ["--server", "host=db password=geheim"], 2, "", "不能在命令行上写口令"),
        # Run from the build tree, the programs' own folder is the data folder.
        (prog, ["--help"], 0, f"不给 --data 时使用的数据文件夹：{os.path.realpath(bin_dir)}\n", ""),
    ]
cases += [
    ("makestore", ["--help"], 0, "用法：makestore 数据文件夹", ""),
    ("makestore", ["--version"], 0, f"makestore {version}\n", ""),
    ("makestore", [], 2, "", "缺少数据文件夹"),
    ("makestore", ["a", "b"], 2, "", "多余的参数“b”"),
    ("makestore", ["a", "--data", "b"], 2, "", "数据文件夹只能给一个"),
    ("makestore", ["--force", "a"], 2, "", "无法识别的选项“--force”"),
    ("makestore", ["--server", "service=shop", "a"], 2, "", "--server 和数据文件夹只能给一个"),
]

for prog, args, status, out, err in cases:
    what = " ".join([prog] + args)
    code, stdout, stderr = run(prog, *args)
    check(what, code == status, f"exit status {code}, expected {status}; stderr: {stderr.strip()[:200]}")
    check(what, out in stdout, f"stdout lacks {out!r}: {stdout[:300]!r}")
    check(what, err in stderr, f"stderr lacks {err!r}: {stderr[:300]!r}")
    if status == 2:
        check(what, f"用法：{prog}" in stderr, "a refused line does not show the usage")
        check(what, stdout == "", f"a refused line printed on stdout: {stdout[:200]!r}")

# makestore under a wide umask: the data files are still for owner and group
# only, and the group may write them.
with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "data")
    old = os.umask(0o022)
    try:
        code, _, stderr = run("makestore", data)
    finally:
        os.umask(old)
    check("makestore DIR", code == 0, stderr)
    seen = 0
    for root, dirs, files in os.walk(data):
        for d in dirs:
            mode = os.stat(os.path.join(root, d)).st_mode & 0o777
            check(f"folder {d}", mode == 0o770, oct(mode))
        for f in files:
            seen += 1
            mode = os.stat(os.path.join(root, f)).st_mode & 0o777
            check(f"file {f}", mode == 0o660, oct(mode))
    check("makestore DIR", seen >= 8, f"only {seen} files written")

    # The programs themselves create files (journals, backups, exports,
    # receipts, the error log) under umask 007 from their first line on: read
    # it from the running process.
    for prog in ("frontdesk", "backdesk"):
        os.umask(0o022)
        try:
            p = subprocess.Popen([os.path.join(bin_dir, prog), "--data", data],
                                 env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.umask(old)
        umask = None
        try:
            deadline = time.time() + 20
            while time.time() < deadline and p.poll() is None:
                with open(f"/proc/{p.pid}/status") as s:
                    umask = next((l.split()[1] for l in s if l.startswith("Umask:")), None)
                if umask == "0007":
                    break
                time.sleep(0.1)
        finally:
            p.kill()
            p.wait()
        check(f"{prog} umask", umask == "0007", f"umask {umask}")

for f in failures:
    print("FAIL", f)
print(f"{len(cases)} command lines checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
