"""What the compiled code calls, and from which source file: the reader the structural checks share.

A check names symbols (demangled, as regular expressions) and where they may be referenced; this module reads
the build's objects and answers each reference to a named symbol with the source file that makes it. Reading
the objects instead of the sources sees a call however it is spelled: through an alias, a macro, a variable
mode, an inline helper or a template.

- The objects are the build's own (its compile_commands.json): one per source file, or one per unity batch, whose
  files are read from the batch.
- References are the objects' relocations (`readelf -r`): calls and addresses taken in code and data. A vtable
  names every virtual function of the bases, called or not, so its entries are left out; a call through a
  pointer to a base class (a virtual call) names no symbol either: a check bans what makes such an object (its
  constructor) where that matters.
- The file of a reference is read from the debug information's line table (`addr2line -i`: the inlined
  frames, innermost first): the innermost frame in the checkout that the rule does not pass through. A build
  without debug information (the sanitizer builds) answers the object's files instead, all of a batch.
- A function of Qt's or the standard library's that an object holds a copy of (an inline function kept out
  of line) and that references a named symbol stands for it: a call to that copy is a reference too.
"""
import bisect
import fcntl
import hashlib
import json
import os
import pickle
import re
import subprocess
from dataclasses import dataclass, field

READELF = "readelf"
ADDR2LINE = "addr2line"
CXXFILT = "c++filt"

RELOCATION = re.compile(r"^\s*([0-9a-f]+)\s+[0-9a-f]+\s+(\S+)\s+[0-9a-f]+\s+(\S+)(?:\s*[-+]\s*[0-9a-f]+)?\s*$")
SECTION = re.compile(r"^Relocation section '\.rela?(\S*)'")
BATCH_INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)
# Sections a reference can be made from: code and data (vtables, tables of functions); not debug information.
SKIPPED_SECTIONS = re.compile(r"^\.(debug|eh_frame|note|comment|gcc_except_table)")
# The name of an out-of-line function in a section of its own (a comdat copy of an inline function).
FUNCTION_SECTION = re.compile(r"^\.text(?:\.unlikely|\.hot|\.startup)?\.(_Z\S+)$")
# Functions that are not the project's own: Qt's and the standard library's.
BATCH_FILE = re.compile(r"(^|/)unity_\d+_cxx\.cxx$")
COLD_PART = re.compile(r"\.cold(\.\d+)?$")
FOREIGN_FUNCTION = re.compile(r"^(?:[\w:<>, *&]*\s)?(?:std::|__gnu_cxx::|__cxx|Q[A-Z]\w*|QtPrivate::|qt_)")


@dataclass
class CompiledObject:
    path: str  # the object file
    sources: list  # the checkout's files compiled into it, relative to the checkout


@dataclass
class Reference:
    obj: CompiledObject
    section: str
    offset: int
    symbol: str  # demangled
    through: str = ""  # the foreign function that stands for the symbol, when the reference is to it
    files: list = field(default_factory=list)  # where the reference is made, relative to the checkout
    line: int = 0  # 0 when the build has no line table
    function: str = ""  # the function that makes it (demangled), when known

    def place(self):
        if len(self.files) == 1:
            return "%s:%d" % (self.files[0], self.line) if self.line else self.files[0]
        return "one of %s (%s)" % (", ".join(self.files), os.path.basename(self.obj.path))

    def what(self):
        return "%s (through %s)" % (self.symbol, self.through) if self.through else self.symbol


@dataclass
class Rule:
    """The symbols a check names, and the frames a reference passes through without being made there."""
    symbols: re.Pattern
    passes_through: re.Pattern = None  # function names (demangled) whose frames do not count as the maker


def inside(path, root):
    """The path relative to the checkout, or None. A relative path is one the build's prefix map made relative
    to the checkout (-ffile-prefix-map, which keeps the compiler cache shared between clones)."""
    if not os.path.isabs(path):
        # addr2line puts the object's compile folder (the build folder, made relative too) before a folder the map
        # already made relative to the checkout: build/RelWithDebInfo/src/x.cpp for src/x.cpp.
        parts = path.split("/")
        found = next((os.path.join(root, *parts[start:]) for start in range(len(parts))
                      if os.path.exists(os.path.join(root, *parts[start:]))), None)
        path = found or os.path.join(root, path)
    relative = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    return None if relative.startswith("..") else relative.replace(os.sep, "/")


def build_objects(build_dir, root, tops=("src/", "backend/")):
    """The objects of a build whose files are the checkout's under tops (from its compile_commands.json)."""
    listing = os.path.join(build_dir, "compile_commands.json")
    try:
        with open(listing, encoding="utf-8") as commands:
            entries = json.load(commands)
    except (OSError, ValueError) as error:
        raise SystemExit("cannot read the compile commands of the build %s: %s" % (build_dir, error))
    objects = {}
    for entry in entries:
        output = entry.get("output") or next(iter(re.findall(r"\s-o\s+(\S+)", entry.get("command", ""))), "")
        if not output.endswith(".o"):
            continue
        source = os.path.join(entry["directory"], entry["file"])
        obj = os.path.join(entry["directory"], output)
        if source.endswith(".cxx") and os.sep + "Unity" + os.sep in source:
            with open(source, encoding="utf-8") as batch:
                files = [name if os.path.isabs(name) else os.path.join(root, name)
                         for name in BATCH_INCLUDE.findall(batch.read())]
        else:
            files = [source]
        sources = [relative for relative in (inside(name, root) for name in files)
                   if relative and relative.startswith(tops)]
        if sources:
            objects[obj] = CompiledObject(obj, sorted(sources))
    return list(objects.values())


def require_objects(objects, build_dir):
    """A check never passes for want of objects: a build that holds none of the sources is an error."""
    missing = [obj.path for obj in objects if not os.path.exists(obj.path)]
    if not objects or missing:
        raise SystemExit("the build %s is not complete (%d objects, %d missing, e.g. %s): build it first"
                         % (build_dir, len(objects), len(missing), missing[:1]))


def demangle(names):
    """{mangled: demangled}; a section's own symbol (".bss") stays as it is."""
    names = set(names)
    mangled = sorted(name for name in names if not name.startswith("."))
    answer = {name: name for name in names if name.startswith(".")}
    if mangled:
        out = subprocess.run([CXXFILT], input="\n".join(mangled) + "\n", capture_output=True, text=True,
                             check=True).stdout
        answer.update(zip(mangled, out.splitlines()))
    return answer


def raw_references(path):
    """(section, offset, mangled symbol) of each relocation of an object that names a symbol."""
    text = subprocess.run([READELF, "-W", "-r", path], capture_output=True, text=True, check=True).stdout
    section = None
    found = []
    for line in text.splitlines():
        head = SECTION.match(line)
        if head:
            section = None if SKIPPED_SECTIONS.match(head.group(1)) else head.group(1)
            continue
        if section is None:
            continue
        match = RELOCATION.match(line)
        if match:  # a section's own symbol (".bss") too: a file's static data is reached through it
            found.append((section, int(match.group(1), 16), match.group(3)))
    return found


def section_names(path):
    """{section index: name} of an object."""
    text = subprocess.run([READELF, "-W", "-S", path], capture_output=True, text=True, check=True).stdout
    return {int(index): name for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)", text, re.M)}


def defined_symbols(path, sections):
    """(section name, value, size, type, mangled name) of each symbol the object defines."""
    text = subprocess.run([READELF, "-W", "-s", path], capture_output=True, text=True, check=True).stdout
    found = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) == 8 and fields[6].isdigit() and fields[0].endswith(":"):
            found.append((sections.get(int(fields[6]), ""), int(fields[1], 16), int(fields[2], 0), fields[3], fields[7]))
    return found


def frames(path, section, offsets):
    """For each offset, its inlined frames innermost first: (function, file, line)."""
    if not offsets:
        return []
    out = subprocess.run([ADDR2LINE, "-e", path, "-j", section, "-i", "-f", "-C", "-a"] + ["%x" % o for o in offsets],
                         capture_output=True, text=True, check=True).stdout
    answers, current = [], None
    lines = out.splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        if re.match(r"^0x[0-9a-f]+$", line):
            current = []
            answers.append(current)
            index += 1
            continue
        function = line
        place = lines[index + 1] if index + 1 < len(lines) else "??:0"
        index += 2
        match = re.match(r"^(.*):(\d+|\?)", place)
        current.append((function, match.group(1) if match else "??", int(match.group(2)) if match and
                        match.group(2).isdigit() else 0))
    return answers


# What the reading below is: a change of this file reads every object again.
with open(os.path.abspath(__file__), "rb") as _reader:
    READER_VERSION = hashlib.sha256(_reader.read()).hexdigest()


def read_object(path, wait=True):
    """(relocations, {mangled: demangled}, {section index: name}) of an object. The checks all read the same objects
    of a build (and run at once): what one of them has read is kept beside the object (OBJECT.references) and taken
    by the others while the object is the same file with the same bytes. The first to come reads, holding the kept
    file's lock; the others wait for it rather than read the object too, or, without wait, answer None at once."""
    stored = path + ".references"
    descriptor = os.open(stored, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    with os.fdopen(descriptor, "r+b") as kept:
        try:
            fcntl.flock(kept, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
        except BlockingIOError:
            return None
        info = os.stat(path)
        key = (READER_VERSION, info.st_ino, info.st_size, info.st_mtime_ns)
        try:
            saved, read = pickle.load(kept)
            if saved == key:
                return read
        except Exception:  # an empty or damaged kept file: the object is read again
            pass
        raw = raw_references(path)
        read = (raw, demangle(name for _, _, name in raw), section_names(path))
        kept.seek(0)
        kept.truncate()
        pickle.dump((key, read), kept, protocol=pickle.HIGHEST_PROTOCOL)
        return read


class ObjectReader:
    """Every reference a rule names in one object, each with the file that makes it."""

    def __init__(self, obj, root, read=None):
        self.obj = obj
        self.root = root
        self.raw, self.names, self.sections = read or read_object(obj.path)
        self.lines = ".debug_line" in self.sections.values()
        self._defined = None
        self._by_section = None

    def defined(self):
        """The symbols the object defines (read once)."""
        if self._defined is None:
            self._defined = defined_symbols(self.obj.path, self.sections)
        return self._defined

    def references_within(self, section, start, size):
        """(offset, mangled name) of each reference made from [start, start + size) of a section."""
        if self._by_section is None:
            self._by_section = {}
            for name, offset, mangled in sorted(self.raw):
                entries = self._by_section.setdefault(name, ([], []))
                entries[0].append(offset)
                entries[1].append(mangled)
        offsets, names = self._by_section.get(section, ([], []))
        low, high = bisect.bisect_left(offsets, start), bisect.bisect_left(offsets, start + size)
        return list(zip(offsets[low:high], names[low:high]))

    def calls_within(self, section, start, size):
        """The names of the functions the code in [start, start + size) calls inside its own section, which the
        assembler resolves without a relocation."""
        text = subprocess.run(["objdump", "-d", "-j", section, "--start-address=%d" % start,
                               "--stop-address=%d" % (start + size), self.obj.path],
                              capture_output=True, text=True).stdout
        return set(re.findall(r"\bcall\s+[0-9a-f]+ <([^+>]+)>", text))

    def function_at(self, section, offset, kinds=("FUNC",)):
        """The mangled name of the function (or data, with kinds) whose bytes hold the offset, or None."""
        for name, value, size, kind, mangled in self.defined():
            if name == section and kind in kinds and value <= offset < value + size:
                return mangled
        return None

    def in_vtable(self, section, offset):
        """A vtable names every virtual function of its class's bases, called or not: the class's making, in
        code, is what a check reads instead."""
        if section.startswith(".text"):
            return False
        return "_ZTV" in section or (self.function_at(section, offset, ("OBJECT",)) or "").startswith("_ZTV")

    def references(self, rule):
        named = {}  # mangled name -> (symbol, through)
        for _, _, mangled in self.raw:
            if rule.symbols.search(self.names[mangled]):
                named[mangled] = (self.names[mangled], "")
        hits = [(s, o, m) for s, o, m in self.raw if m in named and not self.in_vtable(s, o)]
        found, seen = [], set()
        while hits:
            wrappers = {}
            by_section = {}
            for section, offset, mangled in hits:
                by_section.setdefault(section, []).append((offset, mangled))
            for section, entries in sorted(by_section.items()):
                answers = self._frames(section, [offset for offset, _ in entries])
                for (offset, mangled), chain in zip(entries, answers):
                    reference = Reference(self.obj, section, offset, named[mangled][0], named[mangled][1])
                    if self._attribute(reference, chain, rule):
                        key = (tuple(reference.files), reference.line, reference.symbol, reference.through)
                        if key not in seen:
                            seen.add(key)
                            found.append(reference)
                    else:
                        # A copy of a foreign function: the calls to it stand for this reference.
                        holder = FUNCTION_SECTION.match(section)
                        if holder and holder.group(1) not in named:
                            wrappers[holder.group(1)] = named[mangled]
            for mangled, (symbol, _) in wrappers.items():
                named[mangled] = (symbol, self.names.get(mangled) or demangle([mangled])[mangled])
            hits = [(s, o, m) for s, o, m in self.raw if m in wrappers and not self.in_vtable(s, o)]
        return found

    def _demangled(self, mangled):
        return self.names.get(mangled) or demangle([mangled])[mangled]

    def _first_files(self):
        """The paths of the line table's files 0 and 1 (the unit's own file, and the first file it holds). addr2line
        of binutils 2.40 answers file 0 for the rows of file 1 in a DWARF 5 table: in a unity batch that names the
        batch instead of its first source."""
        text = subprocess.run([READELF, "--debug-dump=rawline", self.obj.path], capture_output=True, text=True).stdout
        dirs = dict(re.findall(r"^\s+(\d+)\s+\(indirect line string, offset: 0x[0-9a-f]+\): (.*)$",
                               text.split("The File Name Table")[0], re.M))
        table = text.split("The File Name Table", 1)[1] if "The File Name Table" in text else ""
        files = re.findall(r"^\s+(\d+)\s+(\d+)\s+\(indirect line string, offset: 0x[0-9a-f]+\): (.*)$", table, re.M)
        paths = {}
        for index, directory, name in files[:2]:
            folder = dirs.get(directory, "")
            if directory != "0" and not os.path.isabs(folder):
                folder = os.path.join(dirs.get("0", ""), folder)
            paths[index] = os.path.join(folder, name)
        return paths.get("0"), paths.get("1")

    def _frames(self, section, offsets):
        if not self.lines or not section.startswith(".text"):
            return [[] for _ in offsets]
        chains = frames(self.obj.path, section, offsets)
        if any(BATCH_FILE.search(path) for chain in chains for _, path, _ in chain):
            _, first = self._first_files()
            chains = [[(function, first if BATCH_FILE.search(path) and first else path, line)
                       for function, path, line in chain] for chain in chains]
        # The line table of a function's cold part (its error paths, moved away) is too sparse to name a file:
        # the file is the one of the function's hot part.
        for index, offset in enumerate(offsets):
            holder = self.function_at(section, offset) or ""
            if COLD_PART.search(holder):
                hot = COLD_PART.sub("", holder)
                start = [(name, value) for name, value, _, kind, mangled in self.defined() if mangled == hot]
                chain = frames(self.obj.path, start[0][0], [start[0][1]])[0] if start else []
                chains[index] = chain[-1:]
        return chains

    def _attribute(self, reference, chain, rule):
        """Names the file that makes the reference; False when it is made inside a foreign function's copy."""
        known = [frame for frame in chain if frame[1] != "??"]
        if known:
            for function, path, line in known:
                relative = inside(path, self.root)
                if not relative:
                    continue
                if rule.passes_through and rule.passes_through.search(function):
                    continue
                reference.files, reference.line, reference.function = [relative], line, function
                return True
            # All frames in Qt's or the library's headers, or in functions the rule passes through: made inside a
            # copy of such a function, whose callers make it.
            return False
        holder = self.function_at(reference.section, reference.offset)
        reference.function = self._demangled(COLD_PART.sub("", holder)) if holder else ""
        holder = FUNCTION_SECTION.match(reference.section)
        if holder and FOREIGN_FUNCTION.match(self.names.get(holder.group(1)) or demangle([holder.group(1)])[holder.group(1)]):
            return False
        reference.files = list(self.obj.sources)
        return True


def references(objects, root, rule):
    """Every reference the rule names, in every object. An object another check is reading just now is taken last,
    once that check has kept what it read: the checks running at once share the reading out between them."""
    found = []
    busy = []
    for obj in objects:
        read = read_object(obj.path, wait=False)
        if read is None:
            busy.append(obj)
        else:
            found.extend(ObjectReader(obj, root, read).references(rule))
    for obj in busy:
        found.extend(ObjectReader(obj, root).references(rule))
    return found


@dataclass
class Allowance:
    file: str
    symbol: re.Pattern
    why: str
    used: bool = False
    function: str = ""  # when given, only a reference made in a function whose name holds it


def judge(found, allowed, may_reference):
    """Faults: references made where neither may_reference(file) nor an allowance permits, and allowances
    that no reference uses any more (the list says what the code does, and only shrinks)."""
    faults = []
    for reference in found:
        if any(may_reference(name) for name in reference.files):
            continue
        matching = [a for a in allowed if a.file in reference.files and a.symbol.search(reference.symbol)
                    and a.function in reference.function]
        for allowance in matching:
            allowance.used = True
        if not matching:
            faults.append(reference)
    unused = [a for a in allowed if not a.used]
    return faults, unused


def read_allowances(path):
    """An allow-list file: one `file symbol` a line, the symbol's name from its start (`QMessageBox::` is all of the
    class), optionally followed by ` @function` (only a reference made in a function whose name holds it); `#`
    lines say why the entries under them are allowed. A missing file allows nothing."""
    allowed, why = [], ""
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if line.startswith("#"):
                why = line.lstrip("# ")
            elif line:
                entry, _, function = line.partition(" @")
                name, symbol = entry.split(None, 1)
                allowed.append(Allowance(name, re.compile("^" + re.escape(symbol.strip())), why,
                                         function=function.strip()))
    return allowed


def allowance_lines(faults):
    """Faults as allow-list lines (`file symbol`), grouped under a comment line per symbol."""
    groups = {}
    for reference in faults:
        symbol = reference.symbol
        cut = symbol.find(">::")
        symbol = symbol[:cut + 3] if symbol.startswith("Facility<") and cut > 0 else symbol.split("(")[0] + "("
        for file in reference.files:
            groups.setdefault(symbol, set()).add(file)
    lines = []
    for symbol in sorted(groups):
        lines.append("# %s" % symbol)
        lines.extend("%s %s" % (file, symbol) for file in sorted(groups[symbol]))
    return lines


def run(argv, check, success, advice):
    """The command line every symbol check shares: CHECK BUILD_DIR [SOURCE_DIR], or CHECK --list BUILD_DIR
    [SOURCE_DIR], which prints every call the check names today as allow-list lines. check(objects, root,
    listed) answers (faults, unused allowances), reading its allow-list when listed; success is printed when there
    is neither, advice above the faults."""
    listing = len(argv) > 1 and argv[1] == "--list"
    arguments = argv[2:] if listing else argv[1:]
    if len(arguments) not in (1, 2):
        return None
    build = arguments[0]
    root = arguments[1] if len(arguments) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    objects = build_objects(build, root)
    require_objects(objects, build)
    faults, unused = check(objects, root, not listing)
    if listing:
        print("\n".join(allowance_lines(faults)))
        return 0
    if not faults and not unused:
        print(success)
        return 0
    if faults:
        print(advice)
        for reference in sorted(faults, key=lambda r: (r.place(), r.what())):
            print("  %s: %s" % (reference.place(), reference.what()))
    for allowance in unused:
        print("the allowed `%s %s%s` is no longer there: remove it from the list"
              % (allowance.file, allowance.symbol.pattern[1:].replace("\\", ""),
                 " @" + allowance.function if allowance.function else ""))
    return 1
