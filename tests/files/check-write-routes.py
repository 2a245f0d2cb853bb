#!/usr/bin/env python3
"""Fails when the program or the backend writes a file by a route other than the file layer.

The layer (src/platform/AtomicFile*, FileCalls) writes through a temporary in the same folder, syncs it,
renames it and syncs the folder, and says every failure with its errno. Any other route can leave an
empty or half file on a full disk while reporting success, so this check names each one it finds:
QSaveFile, QSettings, std::ofstream/fstream, fopen for writing, a QFile (or any device that is not a
memory buffer or a process) opened for writing, QFile::copy, and an image saved by name.

Usage: check-write-routes.py <checkout>      scans src/ and backend/, exit 1 with the places found
       check-write-routes.py --self-test     runs the planted cases below
"""
import os
import re
import sys

LAYER = re.compile(r"^src/platform/(AtomicFile|AtomicFileWriter|FileCalls|FileError)\.(h|cpp)$")
# Devices that are not files: opening them for writing writes no file.
NOT_FILES = ("QBuffer", "QProcess", "QTcpSocket", "QLocalSocket", "QSslSocket", "QSerialPort")
WRITE_MODES = r"(WriteOnly|ReadWrite|Append|Truncate|NewOnly)"


def strip_comments(text):
    """Comments and string contents go, line breaks stay, so a line number still points at the code."""
    def blank(match):
        token = match.group(0)
        if token.startswith("/"):
            return re.sub(r"[^\n]", " ", token)
        return token[0] + re.sub(r"[^\n]", " ", token[1:-1]) + token[-1]
    pattern = r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    return re.sub(pattern, blank, text, flags=re.S)


def declared_as(code, name, types):
    return any(re.search(r"\b%s\s*[*&]?\s*%s\b" % (t, re.escape(name)), code) for t in types) or any(
        re.search(r"\b%s\s*=\s*(std::make_(unique|shared)<|new\s+)%s\b" % (re.escape(name), t), code) for t in types)


def findings(text):
    """(line, what) for each write route outside the layer in one file's text."""
    code = strip_comments(text)
    found = []

    def add(pos, what):
        found.append((code.count("\n", 0, pos) + 1, what))

    for match in re.finditer(r"\bQSaveFile\b", code):
        add(match.start(), "QSaveFile")
    for match in re.finditer(r"\bQSettings\b", code):
        add(match.start(), "QSettings")
    for match in re.finditer(r"\b(std::)?(o?fstream)\b", code):
        add(match.start(), match.group(2))
    # fopen's mode survives comment stripping only as quotes: read it from the original text.
    for match in re.finditer(r"\b(f|fd)open\s*\(([^;]*?)\)", text):
        modes = re.findall(r'"([^"]*)"', match.group(2))
        if modes and re.search(r"[wa+]", modes[-1]):
            add(match.start(), match.group(1) + "open for writing")
    for match in re.finditer(r"(\w+)\s*(\.|->)\s*open\s*\(([^;{}]*?)\)\s*[);|&!{]", code):
        if not re.search(r"\b" + WRITE_MODES + r"\b", match.group(3)):
            continue
        if declared_as(code, match.group(1), NOT_FILES):
            continue
        add(match.start(), "%s opened for writing" % match.group(1))
    # An image saved by name (QImage::save(path, "PNG")): Qt writes it in place, a full disk leaves it cut.
    for match in re.finditer(r"\.\s*save\s*\(\s*([^&\s][^;]*?),\s*\"[A-Za-z]{3,4}\"", text):
        add(match.start(), "image saved by name")
    for match in re.finditer(r"\bQFile::copy\s*\(", code):
        add(match.start(), "QFile::copy")
    for match in re.finditer(r"\b(\w+)\s*\.\s*copy\s*\(", code):
        if declared_as(code, match.group(1), ("QFile",)):
            add(match.start(), "QFile::copy")
    return sorted(set(found))


def scan(root):
    places = []
    for top in ("src", "backend"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                if LAYER.match(relative):
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for line, what in findings(source.read()):
                        places.append("%s:%d: %s" % (relative, line, what))
    return places


# Planted cases: (name, code, what must be found; empty when nothing may be).
CASES = [
    ("save file", "QSaveFile file(path);\nfile.open(QIODevice::WriteOnly);", ["QSaveFile", "file opened"]),
    ("settings", "QSettings settings(path, QSettings::IniFormat);", ["QSettings"]),
    ("ofstream", "std::ofstream out(path);", ["ofstream"]),
    ("fstream", "std::fstream out(path, std::ios::out);", ["fstream"]),
    ("fopen for writing", 'FILE* f = fopen(name, "wb");', ["fopen for writing"]),
    ("fopen to append", 'FILE* f = std::fopen(name, "a");', ["fopen for writing"]),
    ("fopen to read", 'FILE* f = fopen(name, "rb");', []),
    ("qfile write", "QFile out(path);\nif (!out.open(QIODevice::WriteOnly)) return;", ["out opened"]),
    ("qfile append", "QFile log(path);\nlog.open(QIODevice::WriteOnly | QIODevice::Append);", ["log opened"]),
    ("qfile pointer", "auto out = std::make_unique<QFile>(p);\nout->open(QFile::ReadWrite);", ["out opened"]),
    ("qfile read", "QFile in(path);\nif (!in.open(QIODevice::ReadOnly)) return;", []),
    ("buffer", "QBuffer buffer(&bytes);\nbuffer.open(QIODevice::WriteOnly);", []),
    ("process", "QProcess ffmpeg;\nffmpeg.open(QIODevice::ReadWrite);", []),
    ("static copy", "QFile::copy(a, b);", ["QFile::copy"]),
    ("member copy", "QFile source(a);\nsource.copy(b);", ["QFile::copy"]),
    ("list copy", "QList<int> items;\nitems.copy(b);", []),
    ("image by name", 'image.save(QDir(folder).filePath(name), "PNG");', ["image saved by name"]),
    ("image into a buffer", 'image.save(&buffer, "PNG");', []),
    ("painter state", "painter.save();", []),
    ("in a comment", "// QSaveFile renames an empty temporary over the file\n/* QSettings */", []),
    ("in a string", 'log("QSaveFile failed");', []),
]


def self_test():
    faults = []
    for name, code, expected in CASES:
        got = [what for _, what in findings(code)]
        if len(got) != len(expected) or not all(any(e in g for g in got) for e in expected):
            faults.append("%s: expected %s, found %s" % (name, expected, got))
    return faults


def main():
    if sys.argv[1:] == ["--self-test"]:
        faults = self_test()
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    places = scan(sys.argv[1])
    if places:
        print("Files written outside the file layer (use writeFileAtomically, AtomicFileWriter,")
        print("appendToFileDurably, copyFileAtomically or replaceFileWith from platform/AtomicFile*):")
        for place in places:
            print("  " + place)
        return 1
    print("every file is written through the file layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
