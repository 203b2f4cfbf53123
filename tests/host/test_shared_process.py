"""The modules share their interpreter's process: importing the seven takes no more
address space than they need, and the process's handler of failed allocations stays
the one it set."""
import subprocess
import sys
import unittest

import tests.host.support as support

MODULES = ["tarvelle.vorlane", "tarvelle.kestil", "tarvelle.bundrel", "tarvelle.wendle_claude", "tarvelle.halberk",
           "vorlane_ast", "audit"]

PRELUDE = r"""
import ctypes, importlib, os, sys, tempfile
root = sys.argv[1]
sys.path[:0] = [root, os.path.join(root, "src")]
modules = sys.argv[2:]

def address_space():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) << 10 for line in f if line.startswith("VmSize:"))
"""

ADDRESS_SPACE = PRELUDE + r"""
before = address_space()
for name in modules:
    importlib.import_module(name)
print(address_space() - before)
"""

NEW_HANDLER = PRELUDE + r"""
cxx = ctypes.CDLL("libstdc++.so.6")
set_handler = cxx["_ZSt15set_new_handlerPFvvE"]
get_handler = cxx["_ZSt15get_new_handlerv"]
HANDLER = ctypes.CFUNCTYPE(None)
set_handler.argtypes, set_handler.restype = [HANDLER], ctypes.c_void_p
get_handler.argtypes, get_handler.restype = [], ctypes.c_void_p
own = HANDLER(lambda: None)
set_handler(own)
ours = ctypes.cast(own, ctypes.c_void_p).value
for name in modules:
    importlib.import_module(name)
after_import = get_handler() == ours
with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, "a.py"), "w") as f:
        f.write("def f():\n    return 1\n")
    graph = sys.modules["tarvelle.vorlane"].scan(tmp)
    assert graph["nodes"], graph
print(after_import, get_handler() == ours)
"""


@unittest.skipUnless(sys.platform.startswith("linux"), "reads /proc/self/status and loads libstdc++.so.6")
class SharedProcessTest(unittest.TestCase):
    def run_script(self, script):
        # A fresh interpreter each: nothing imported before the script's own imports.
        proc = subprocess.run([sys.executable, "-c", script, support.ROOT, *MODULES], capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.split()

    def test_importing_the_seven_modules_adds_little_address_space(self):
        (added,) = self.run_script(ADDRESS_SPACE)
        self.assertLess(int(added), 128 << 20)

    def test_the_process_new_handler_stays_through_imports_and_calls(self):
        self.assertEqual(self.run_script(NEW_HANDLER), ["True", "True"])


if __name__ == "__main__":
    unittest.main()
