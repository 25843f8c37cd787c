#!/usr/bin/env python3
"""Statements live beside their operations, never in screens.

Reads every C++ source and header under the program folders and the shared
libraries and reports each string literal that holds statement text (select,
insert, update, delete, create, drop, alter, order by, group by) in a file
that is not an operations file. Operations files are those whose name ends
in "ops.cpp" or "ops.h", every file in a folder named "ops", and the
statement files of the shared record and sign-in libraries listed below.

Usage: sqlcheck.py SOURCE_ROOT   checks the tree, exit status 1 on a finding
       sqlcheck.py --self-test   checks the literal reader and the patterns
"""
import os
import re
import sys

# Folders searched, relative to the source root.
CHECKED = ["frontdesk", "backdesk", "common/kit", "common/records", "common/signin"]

# The shared libraries keep their statements in files without widgets whose
# names predate the "ops" naming; these are operations files too.
SHARED_OPERATIONS_FILES = {
    "common/records/src/advancedquery.cpp",
    "common/records/src/audit.cpp",
    "common/records/src/customers.cpp",
    "common/records/src/idnumber.cpp",
    "common/records/src/memberrecord.cpp",
    "common/records/src/problems.cpp",
    "common/records/src/standing.cpp",
    "common/signin/signin/accounts.cpp",
    "common/signin/signin/check.cpp",
    "common/signin/signin/operator.cpp",
}

# Files that may still hold statements outside an operations file. It is
# empty: every statement of the programs lives beside its operation.
KNOWN_EXCEPTIONS: set = set()

PATTERNS = [
    re.compile(p, re.IGNORECASE)
    for p in [
        r"\bselect\s+(distinct\s+)?[\w*(]",
        r"\binsert\s+(or\s+\w+\s+)?into\b",
        r"\bupdate\s+\w+\s+set\b",
        r"\bdelete\s+from\b",
        r"\bcreate\s+(unique\s+)?(table|index|view|trigger)\b",
        r"\bdrop\s+(table|index|view|trigger)\b",
        r"\balter\s+table\b",
        r"\b(order|group)\s+by\b",
        r"\bfrom\s+\w+\s+where\b",
    ]
]


def literals(text):
    """The string literals of C++ source text as (line, contents); literals
    separated only by white space or comments are joined into one, as the
    compiler joins them. Comments and character literals are skipped."""
    out = []
    i, n, line = 0, len(text), 1
    joinable = False  # only white space or comments since the last literal
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "'":
            # A character literal, or a digit separator (1'000) which the
            # same skip handles as long as it closes on the line.
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            joinable = False
        elif c == '"':
            start_line = line
            raw = i > 0 and text[i - 1] == "R"
            if raw:
                close = text.find("(", i)
                delim = ")" + text[i + 1:close] + '"'
                end = text.find(delim, close)
                end = n if end < 0 else end
                body = text[close + 1:end]
                j = end + len(delim)
            else:
                j = i + 1
                parts = []
                while j < n and text[j] != '"' and text[j] != "\n":
                    if text[j] == "\\" and j + 1 < n:
                        parts.append(text[j:j + 2])
                        j += 2
                    else:
                        parts.append(text[j])
                        j += 1
                body = "".join(parts)
                j += 1
            line += text.count("\n", i, j)
            if joinable and out:
                out[-1] = (out[-1][0], out[-1][1] + body)
            else:
                out.append((start_line, body))
            joinable = True
            i = j
        elif c.isspace():
            i += 1
        else:
            joinable = False
            i += 1
    return out


def findings(text):
    """(line, literal) of every literal holding statement text."""
    found = []
    for line, body in literals(text):
        # Escaped line breaks and tabs read as white space.
        plain = body.replace("\\n", " ").replace("\\t", " ")
        if any(p.search(plain) for p in PATTERNS):
            found.append((line, body))
    return found


def is_operations_file(rel):
    name = os.path.basename(rel)
    parts = rel.split("/")
    return (name.endswith("ops.cpp") or name.endswith("ops.h") or "ops" in parts[:-1]
            or rel in SHARED_OPERATIONS_FILES)


def check(root):
    bad = []
    seen_exceptions = set()
    for folder in CHECKED:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if is_operations_file(rel):
                    continue
                with open(path, encoding="utf-8") as fh:
                    hits = findings(fh.read())
                if rel in KNOWN_EXCEPTIONS:
                    if hits:
                        seen_exceptions.add(rel)
                    continue
                bad += [(rel, line, body) for line, body in hits]
    for rel, line, body in bad:
        print(f"{rel}:{line}: statement text outside an operations file: {body[:80]}")
    # An exception whose file holds no statement any more is to be removed.
    stale = sorted(KNOWN_EXCEPTIONS - seen_exceptions)
    for rel in stale:
        print(f"{rel}: listed as a known exception but holds no statement text; remove it from the list")
    return 1 if bad or stale else 0


SELF_TEST = [
    # (source text, number of findings)
    ('q("select * from 会员表");', 1),
    ('q("select 卡号,自编号 "\n  "from 会员表 where 卡号=:kh");', 1),
    ('QStringLiteral("\\nand 状态=\'已挂失\'")', 0),
    ('// select * from 会员表\nint a;', 0),
    ('/* "select * from t" */ int a;', 0),
    ('x = "请选择卡类型";', 0),
    ('x = "Insert into";', 1),
    ('x = R"(update 会员表 set 金额=0)";', 1),
    ('x = "delete from 用户表 where 用户名=:yhm";', 1),
    ('x = "a"; y = \'"\'; z = "order by id";', 1),
    ('x = "卡号 \\"select\\" 说明";', 0),
    ('x = " group by 协议名称";', 1),
    ('x = "create unique index i on t(a)";', 1),
]


def self_test():
    failed = 0
    for source, expected in SELF_TEST:
        got = len(findings(source))
        if got != expected:
            print(f"expected {expected} finding(s), got {got}: {source!r}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
