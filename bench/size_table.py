#!/usr/bin/env python3
"""What each static library and each large object adds to a MinGW program.

Reads the link map that the linker writes with -Wl,-Map and sums the sizes of
the input sections that reached the program's loaded sections (.text, .rdata,
.data, .pdata, .xdata, .rsrc, ...), per archive and per object; .bss takes no
room in the file and debugging sections are stripped, so both are left out.
The sums are of section sizes before alignment, so they add up to a little
less than the program's size.

Both linkers' maps are read: GNU ld's (sections that --gc-sections dropped are
listed at its top and not counted) and lld's. With link-time optimisation lld
compiles each bitcode object anew into PROGRAM.exe.lto.N.obj; the summary
index that `-Wl,--Xlink=-lldsavetemps` leaves beside the program
(PROGRAM.exe.index.dot) names the object each N came from, and --lto-index
reads it (bench/size_map.sh relinks the program that way). lld 14 names an
archive's member without the archive; --archives lists the archives the link
read, to tell which library each member came from.

    bench/size_table.py MAP [--lto-index DOT] [--archives A.a ...] [--objects N] [--markdown]
"""


import argparse
import collections
import os
import re
import sys

# An input section: its name (sometimes alone on the line before), address,
# size and the file it came from, "archive.a(member.o)" or "object.o".
SECTION = re.compile(r"^ (?P<name>\S+)?\s+0x(?P<address>[0-9a-f]+)\s+0x(?P<size>[0-9a-f]+)\s+(?P<file>\S.*)$")
OUTPUT_SECTION = re.compile(r"^(?P<name>\.\S+|\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+")
MEMBER = re.compile(r"^(?P<archive>.*?)\((?P<member>[^()]*)\)$")
# The objects that GCC's link-time optimiser writes: /tmp/ccXXXXXX.ltrans0.ltrans.o.
LTRANS = re.compile(r"\.ltrans\d*\.ltrans\.o$|\.ltrans\.o$")

# Output sections that take no room in the file, or that strip removes.
NOT_IN_FILE = (".bss", ".debug", ".zdebug", ".stab", ".comment", ".gnu")


def library_name(path):
    name = os.path.basename(path)
    for prefix in ("lib",):
        if name.startswith(prefix):
            name = name[len(prefix):]
    return re.sub(r"\.(a|lib)$", "", name)


# lld's map: "Address Size Align Out In Symbol" columns; an output section
# starts in the Out column, an input section in the In column, a symbol after.
LLD_HEADER = "Address  Size     Align Out     In      Symbol"
LLD_OUTPUT = re.compile(r"^[0-9a-f]{8,16} [0-9a-f]{8} +\d+ (?P<name>\S+)$")
LLD_INPUT = re.compile(r"^[0-9a-f]{8,16} (?P<size>[0-9a-f]{8}) +\d+ {9}(?P<file>\S.*?):\((?P<name>[^()]*)\)$")
# Task 0, the part compiled as one module (none with ThinLTO alone), has no number.
LLD_LTO_OBJECT = re.compile(r"\.lto(?:\.(?P<task>\d+))?\.obj$")
# A module of the summary index: "subgraph cluster_ID {" and then its label,
# the archive's file name run together with the member's and an offset.
DOT_CLUSTER = re.compile(r"^\s*subgraph cluster_(?P<id>\d+) \{")
DOT_LABEL = re.compile(r'^\s*label = "(?P<label>.*)";')
DOT_MEMBER = re.compile(r"^(?P<archive>[^/]*?\.a)(?P<member>.+?\.(?:obj|o))\d*$")


def origin(source, library_of_member=None):
    """(library, object) of an input file: "archive.a(member.o)", a member
    named alone (lld 14), or an object of the program itself."""
    member = MEMBER.match(source)
    if member:
        library = library_name(member.group("archive"))
        return library, f"{library}: {member.group('member')}"
    if library_of_member and source in library_of_member:
        library = library_of_member[source]
        return library, f"{library}: {source}"
    return "(objects of the program)", os.path.basename(source)


def read_lto_index(path):
    """Task number of each PROGRAM.lto.N.obj -> (library, object)."""
    modules = {}
    cluster = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = DOT_CLUSTER.match(line)
            if match:
                cluster = int(match.group("id"))
                continue
            match = DOT_LABEL.match(line)
            if match and cluster is not None:
                label = match.group("label")
                member = DOT_MEMBER.match(label)
                if member:
                    library = library_name(member.group("archive"))
                    modules[cluster + 1] = (library, f"{library}: {member.group('member')}")
                else:
                    name = re.sub(r"\d+$", "", label)
                    modules[cluster + 1] = ("(objects of the program)", name)
                cluster = None
    return modules


def archive_members(path):
    """The member names of a Unix archive (GNU format, long names in "//")."""
    members = []
    long_names = b""
    if not os.path.isfile(path):
        return members
    with open(path, "rb") as archive:
        if archive.read(8) != b"!<arch>\n":
            return members
        while True:
            header = archive.read(60)
            if len(header) < 60:
                break
            name = header[:16].rstrip()
            size = int(header[48:58])
            data = archive.read(size + (size & 1))
            if name == b"//":
                long_names = data
            elif name.startswith(b"/") and name[1:].isdigit():
                start = int(name[1:])
                members.append(long_names[start:long_names.index(b"/\n", start)].decode(errors="replace"))
            elif name not in (b"/", b"/SYM64/", b"__.SYMDEF"):
                members.append(name.rstrip(b"/").decode(errors="replace"))
    return members


def read_lld_map(path, lto_index, archives=()):
    by_library = collections.Counter()
    by_object = collections.Counter()
    modules = read_lto_index(lto_index) if lto_index else {}
    # lld 14 names an archive's member without its archive; the archives the
    # link read say which library each member belongs to.
    library_of_member = {}
    for archive in archives:
        for name in archive_members(archive):
            library_of_member.setdefault(name, library_name(archive))
    output_section = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            heading = LLD_OUTPUT.match(line)
            if heading:
                output_section = heading.group("name")
                continue
            match = LLD_INPUT.match(line)
            if not match or output_section is None or output_section.startswith(NOT_IN_FILE):
                continue
            size = int(match.group("size"), 16)
            if size == 0:
                continue
            source = match.group("file")
            lto = LLD_LTO_OBJECT.search(source)
            if lto:
                library, obj = modules.get(int(lto.group("task") or 0),
                                           ("(link-time optimised: Qt and whatever it inlined)",) * 2)
            else:
                library, obj = origin(source, library_of_member)
            by_library[library] += size
            by_object[obj] += size
    return by_library, by_object


def read_map(path, lto_index=None, archives=()):
    with open(path, encoding="utf-8", errors="replace") as lines:
        if lines.readline().rstrip("\n") == LLD_HEADER:
            return read_lld_map(path, lto_index, archives)
    by_library = collections.Counter()
    by_object = collections.Counter()
    in_memory_map = False
    output_section = None
    pending_name = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not in_memory_map:
                in_memory_map = line.startswith("Linker script and memory map")
                continue
            heading = OUTPUT_SECTION.match(line)
            if heading and not line.startswith(" "):
                output_section = heading.group("name")
                continue
            if line.startswith(" ") and not line.startswith("  ") and len(line.split()) == 1:
                pending_name = line.split()[0]  # a long name: its figures follow on the next line
                continue
            match = SECTION.match(line)
            if not match or output_section is None:
                pending_name = None
                continue
            name = match.group("name") or pending_name or ""
            pending_name = None
            if name.startswith("*") or output_section.startswith(NOT_IN_FILE) or name.startswith(NOT_IN_FILE):
                continue
            size = int(match.group("size"), 16)
            if size == 0:
                continue
            source = match.group("file").strip()
            if LTRANS.search(source):
                # Code that link-time optimisation compiled anew: it no longer
                # says which library it came from.
                library = "(link-time optimised: Qt and whatever it inlined)"
                obj = library
            else:
                library, obj = origin(source)
            by_library[library] += size
            by_object[obj] += size
    return by_library, by_object


def kib(size):
    return f"{size / 1024:,.0f} KiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("--lto-index", help="PROGRAM.index.dot from a link with -Wl,--Xlink=-lldsavetemps")
    parser.add_argument("--archives", nargs="*", default=[], help="the archives an lld link read")
    parser.add_argument("--objects", type=int, default=15, help="how many of the largest objects to list")
    parser.add_argument("--markdown", action="store_true", help="print Markdown tables")
    args = parser.parse_args()

    by_library, by_object = read_map(args.map, args.lto_index, args.archives)
    total = sum(by_library.values())
    if total == 0:
        print(f"{args.map}: no loaded input sections found; is it a GNU ld or lld map?", file=sys.stderr)
        return 1
    rows = [(name, size) for name, size in by_library.most_common()]
    if args.markdown:
        print("| library | size | share |")
        print("|---|---:|---:|")
        for name, size in rows:
            print(f"| {name} | {kib(size)} | {100 * size / total:.1f} % |")
        print(f"| all | {kib(total)} | 100 % |")
        print()
        print(f"| the {args.objects} largest objects | size |")
        print("|---|---:|")
        for name, size in by_object.most_common(args.objects):
            print(f"| {name} | {kib(size)} |")
    else:
        for name, size in rows:
            print(f"  {name:<40} {kib(size):>12}  {100 * size / total:5.1f} %")
        print(f"  {'all':<40} {kib(total):>12}")
        print(f"  the {args.objects} largest objects:")
        for name, size in by_object.most_common(args.objects):
            print(f"    {name:<60} {kib(size):>10}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
