#!/usr/bin/env python3
"""Checks the Windows builds' programs (.exe) and extension modules (.pyd).

  check_binaries.py PYTHON_INCLUDE BUILD...

For each build folder (a Windows target's, its machine named by its toolchain file):
- every module the build defines exists (the list is ninja's: a module that failed to
  link is missing, not skipped);
- every program and module is a PE32+ file of the target's machine (x86-64 or Arm64);
- a program imports only the system's own DLLs (the C runtime's api sets included);
- a module imports only those and python311.dll, and every name it takes from
  python311.dll is one that the interpreter's Windows headers (PYTHON_INCLUDE) declare with
  PyAPI_FUNC or PyAPI_DATA, which the real python311.dll exports: the import library is
  made from the build machine's interpreter, whose library also exports names of its own.
Prints one line per build, and every fault; exits 1 on any.
"""
import os
import re
import struct
import subprocess
import sys

MACHINES = {"x86_64": 0x8664, "aarch64": 0xAA64}  # by the toolchain file's triple
SYSTEM_DLL = re.compile(
    r"(kernel32|advapi32|bcrypt|ntdll|user32|shell32|ole32|ws2_32|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll", re.I)
PYTHON_DLL = "python311.dll"


def pe_machine(path):
    """The COFF machine of a PE32+ image, or None."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ" or len(head) < 0x40:
        return None
    (pe,) = struct.unpack_from("<I", head, 0x3C)
    if pe + 26 > len(head) or head[pe:pe + 4] != b"PE\0\0":
        return None
    (machine,) = struct.unpack_from("<H", head, pe + 4)
    (magic,) = struct.unpack_from("<H", head, pe + 24)
    return machine if magic == 0x20B else None


def imports(path):
    """{dll: [names]} of a PE image, as llvm-readobj lists them."""
    listing = subprocess.run(["llvm-readobj-19", "--coff-imports", path], check=True, capture_output=True,
                             text=True).stdout
    out, dll = {}, None
    for line in listing.splitlines():
        line = line.strip()
        if line.startswith("Name: "):
            dll = line[6:]
            out.setdefault(dll, [])
        elif line.startswith("Symbol: ") and dll is not None:
            out[dll].append(line[8:].split(" (")[0])
    return out


def declared_exports(include):
    """Every identifier in a PyAPI_FUNC or PyAPI_DATA declaration of the headers."""
    names = set()
    for folder, _, files in os.walk(include):
        for name in files:
            if name.endswith(".h"):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in re.finditer(r"\bPyAPI_(?:FUNC|DATA)\s*\(([^;]*);", text):
                    names.update(re.findall(r"[A-Za-z_]\w*", m.group(1)))
    return names


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return None


def check(build, declared, faults):
    toolchain = os.path.basename(cache_value(build, "CMAKE_TOOLCHAIN_FILE") or "")
    processor = toolchain.split("-w64-mingw32")[0]
    machine = MACHINES.get(processor)
    if machine is None:
        faults.append(f"{build}: not a Windows build of a known machine ({processor})")
        return
    targets = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], check=True, capture_output=True,
                             text=True).stdout
    modules = sorted({line.split(":")[0] for line in targets.splitlines() if line.split(":")[0].endswith(".pyd")})
    if not modules:
        faults.append(f"{build}: defines no extension module")
    for module in modules:
        if not os.path.isfile(os.path.join(build, module)):
            faults.append(f"{build}: {module} was not built")
    programs = []
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        programs += [os.path.join(folder, f) for f in files if f.endswith((".exe", ".pyd"))]
    for path in sorted(programs):
        if pe_machine(path) != machine:
            faults.append(f"{path}: not a PE32+ {processor} image")
            continue
        for dll, names in imports(path).items():
            if SYSTEM_DLL.fullmatch(dll):
                continue
            if path.endswith(".pyd") and dll.lower() == PYTHON_DLL:
                faults += [f"{path}: takes {n} from {dll}, which its headers do not export"
                           for n in names if n not in declared]
                continue
            faults.append(f"{path} imports {dll}, not a system DLL")
    print(f"[{os.path.basename(build)}] {len(programs) - len(modules)} programs and {len(modules)} modules checked",
          file=sys.stderr)


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: check_binaries.py PYTHON_INCLUDE BUILD...")
    declared = declared_exports(argv[1])
    faults = []
    for build in argv[2:]:
        check(build, declared, faults)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"each of its target's machine, importing system DLLs only (and {PYTHON_DLL}, a module)", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
