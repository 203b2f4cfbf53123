"""Writes the module-definition file of python3XY.dll, from which the Windows build makes
the import library the extension modules link against (cmake/windows/dependencies.cmake).

Run by the build machine's Python 3.11 itself:
  python3.11 python_exports.py NM PYTHON3DLL_C OUT.def

The exports are those of this interpreter's own library (its libpython, or the
interpreter program where it has none), as NM lists them: every public name of the C API,
functions and data told apart (data imported through its __imp_ pointer alone), plus the
names that only the Windows library exports (PyErr_SetFromWindowsErr, the MBCS codecs,
...), which the stable-ABI re-export list PC/python3dll.c holds. A name that a module uses
and this list lacks fails the module's link.
"""
import os
import re
import subprocess
import sys
import sysconfig

FUNCTION_KINDS = set("TWi")
DATA_KINDS = set("DBRVGS")


def own_library():
    if sysconfig.get_config_var("Py_ENABLE_SHARED"):
        path = os.path.join(sysconfig.get_config_var("LIBDIR"), sysconfig.get_config_var("LDLIBRARY"))
        if os.path.exists(path):
            return path
    return sys.executable


def library_exports(nm, library):
    listing = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True,
                             text=True).stdout
    exports = {}
    for line in listing.splitlines():
        fields = line.split()
        # The interpreter's built-in modules' init functions are its own, never exported.
        if len(fields) != 3 or not re.match(r"_?Py", fields[2]) or fields[2].startswith("PyInit_"):
            continue
        kind, name = fields[1], fields[2].split("@")[0]
        if kind in FUNCTION_KINDS:
            exports[name] = False
        elif kind in DATA_KINDS:
            exports[name] = True
    return exports


def stable_exports(python3dll_c):
    with open(python3dll_c, encoding="utf-8") as f:
        return {m.group(2): m.group(1) == "DATA" for m in re.finditer(r"^EXPORT_(FUNC|DATA)\((\w+)\)", f.read(), re.M)}


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: python_exports.py NM PYTHON3DLL_C OUT.def")
    nm, python3dll_c, out = argv[1:]
    exports = library_exports(nm, own_library())
    if len(exports) < 1000:
        sys.exit(f"python_exports.py: only {len(exports)} C API names found in {own_library()}")
    for name, data in stable_exports(python3dll_c).items():
        exports.setdefault(name, data)
    dll = "python%d%d.dll" % sys.version_info[:2]
    with open(out + ".tmp", "w", encoding="ascii") as f:
        f.write(f"LIBRARY {dll}\nEXPORTS\n")
        for name in sorted(exports):
            f.write(f"  {name}{' DATA' if exports[name] else ''}\n")
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main(sys.argv)
