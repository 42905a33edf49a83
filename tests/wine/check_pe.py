#!/usr/bin/env python3
"""Checks what the Windows executables carry, by reading their PE files:
the subsystem (GUI or console), that they import nothing but Windows' own
DLLs (everything else is linked statically), the icon group with resource
id 1 and its six images from 16 x 16 to 256 x 256, and the version block
(fixed file and product version, and the strings of the StringFileInfo).

Usage: check_pe.py BUILD_DIR   (expects tavrin.exe, tavrin-compress.exe
and, when present, TavrinLauncher.exe in BUILD_DIR). Exit status 1 on any
failed check; every check prints a PASS or FAIL line.
"""

import struct
import sys
from pathlib import Path

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
GUI, CONSOLE = 2, 3

# Windows' own DLLs (and the C runtime every Windows has).
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll",
    "msvcrt.dll", "ole32.dll", "comctl32.dll", "ws2_32.dll", "shlwapi.dll",
}

failures = 0


def report(ok, name, detail=""):
    global failures
    print(("PASS: " if ok else "FAIL: ") + name + ("" if ok or not detail else f" ({detail})"))
    if not ok:
        failures += 1


class PE:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections = struct.unpack_from("<H", data, pe + 6)[0]
        opt_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        if magic != 0x20B:
            raise ValueError("not a 64-bit (PE32+) image")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        count = struct.unpack_from("<I", data, opt + 108)[0]
        self.dirs = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            vsize, vaddr, rsize, rptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((vaddr, max(vsize, rsize), rptr))

    def offset(self, rva):
        for vaddr, size, rptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + rptr
        raise ValueError(f"RVA {rva:#x} outside every section")

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imports(self):
        rva, size = self.dirs[1]
        names = []
        if not rva:
            return names
        pos = self.offset(rva)
        while True:
            desc = struct.unpack_from("<IIIII", self.data, pos)
            if desc == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(desc[3]))
            pos += 20

    def resources(self):
        """{(type, id): bytes} for resources named by number."""
        rva, _ = self.dirs[2]
        if not rva:
            return {}
        base = self.offset(rva)
        out = {}

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
                yield name, target

        for type_name, type_target in entries(0):
            if type_name & 0x80000000 or not type_target & 0x80000000:
                continue
            for id_name, id_target in entries(type_target & 0x7FFFFFFF):
                if id_name & 0x80000000 or not id_target & 0x80000000:
                    continue
                for _, leaf in entries(id_target & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    out[(type_name, id_name)] = self.data[start:start + size]
                    break
        return out


def parse_version_block(data, pos=0):
    """(key, value, children, end) of one VS_VERSIONINFO-style node."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_pos = (key_end + 2 + 3) & ~3
    if kind == 1:  # text: value_length counts UTF-16 units, with the NUL
        value = data[value_pos:value_pos + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_bytes = 2 * value_length
    else:
        value = data[value_pos:value_pos + value_length]
        value_bytes = value_length
    children = []
    child = (value_pos + value_bytes + 3) & ~3
    while child < end:
        node = parse_version_block(data, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def check_icon(name, res):
    group = res.get((RT_GROUP_ICON, 1))
    report(group is not None, f"{name}: icon group with resource id 1")
    if group is None:
        return
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    sizes = []
    complete = True
    for i in range(count):
        width, height, _, _, _, _, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        sizes.append(width or 256)
        image = res.get((RT_ICON, icon_id))
        complete &= image is not None and len(image) == size and (width or 256) == (height or 256)
    report(kind == 1 and count == 6, f"{name}: the icon group holds six images", f"{count} images")
    report(min(sizes, default=0) == 16 and max(sizes, default=0) == 256,
           f"{name}: the images range from 16x16 to 256x256", f"sizes {sorted(sizes)}")
    report(complete, f"{name}: every image of the group is present and square")


def check_version(name, res, description):
    block = res.get((RT_VERSION, 1))
    report(block is not None, f"{name}: version block")
    if block is None:
        return
    key, fixed, children, _ = parse_version_block(block)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    report(key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, f"{name}: version block well formed")
    report((file_ms, file_ls, product_ms, product_ls) == (0x10000, 0, 0x10000, 0),
           f"{name}: file and product version 1.0.0.0")
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                for key_, value, _, _ in table[2]:
                    strings[key_] = value
    expected = {
        "ProductName": "Tavrin",
        "CompanyName": "Tavrin",
        "FileVersion": "1.0.0.0",
        "ProductVersion": "1.0.0.0",
        "FileDescription": description,
    }
    for key_, value in expected.items():
        report(strings.get(key_) == value, f"{name}: {key_} is {value!r}", f"found {strings.get(key_)!r}")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(argv[1])
    programs = [
        ("tavrin.exe", GUI, "Tavrin \u2014 AI Token Compressor"),
        ("tavrin-compress.exe", CONSOLE, None),
        ("TavrinLauncher.exe", GUI, "Tavrin Launcher"),
    ]
    for name, subsystem, description in programs:
        path = build / name
        if not path.exists():
            report(False, f"{name} exists")
            continue
        pe = PE(path.read_bytes())
        report(pe.subsystem == subsystem, f"{name}: {'GUI' if subsystem == GUI else 'console'} subsystem",
               f"subsystem {pe.subsystem}")
        foreign = [dll for dll in pe.imports() if dll.lower() not in SYSTEM_DLLS]
        report(not foreign, f"{name}: imports only Windows' own DLLs", f"also {foreign}")
        if description:
            res = pe.resources()
            check_icon(name, res)
            check_version(name, res, description)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
