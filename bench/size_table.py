#!/usr/bin/env python3
"""What each static library and each large object adds to a MinGW program.

Reads the link map that GNU ld writes with -Wl,-Map and sums the sizes of the
input sections that reached the program's loaded sections (.text, .rdata,
.data, .pdata, .xdata, .rsrc, ...), per archive and per object. Sections that
--gc-sections dropped are listed at the top of the map and are not counted;
.bss takes no room in the file and is left out. The sums are of section sizes
before alignment, so they add up to a little less than the program's size.

    bench/size_table.py MAP [--objects N] [--markdown]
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


def read_map(path):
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
            member = MEMBER.match(source)
            if LTRANS.search(source):
                # Code that link-time optimisation compiled anew: it no longer
                # says which library it came from.
                library = "(link-time optimised: Qt and whatever it inlined)"
                obj = library
            elif member:
                library = library_name(member.group("archive"))
                obj = f"{library}: {member.group('member')}"
            else:
                library = "(objects of the program)"
                obj = os.path.basename(source)
            by_library[library] += size
            by_object[obj] += size
    return by_library, by_object


def kib(size):
    return f"{size / 1024:,.0f} KiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("--objects", type=int, default=15, help="how many of the largest objects to list")
    parser.add_argument("--markdown", action="store_true", help="print Markdown tables")
    args = parser.parse_args()

    by_library, by_object = read_map(args.map)
    total = sum(by_library.values())
    if total == 0:
        print(f"{args.map}: no loaded input sections found; is it a GNU ld map?", file=sys.stderr)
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
