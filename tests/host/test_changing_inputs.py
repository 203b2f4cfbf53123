"""Inputs that change or give out under a running command: a graph cut short by another
process between the open and the read is read as the bytes the read got, as if the file
had held only those; a run with no thread to start does its work on the calling thread;
a graph with a byte-order mark that the fast reader passes over is read as the host
reads it. The faults come from a library loaded into the command (fault_inject.c)."""
import json
import math
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

from tests.host import support
from tests.host.test_hostile_reads import Case

FAULT_LIB = os.environ.get("TARVELLE_FAULT_INJECT_LIB")
needs_fault_lib = unittest.skipUnless(FAULT_LIB and os.path.exists(FAULT_LIB) and sys.platform == "linux",
                                      "the fault library is not built")


@needs_fault_lib
class GraphCutWhileRead(Case):
    COMMANDS = (("kestil", "prime"), ("bundrel", "invoice total"), ("wendle-claude", "--dry-run", "invoice total"))

    def setUp(self):
        super().setUp()
        self.env["KESTIL_QUERY"] = "invoice total"
        self.env["NIMBREL_PROJECT_ROOT"] = self.proj
        self.graph = os.path.join(self.tree, "src", "tarvelle", "data", "info_graph.json")
        # Many pages long, so that a cut leaves whole pages past the file's new end.
        nodes = [{"id": f"file:billing/m{i}.py", "kind": "file", "path": f"billing/m{i}.py", "name": f"m{i}",
                  "content": f"def invoice_total_{i}(lines):\n    return sum(lines)\n" * 20}
                 for i in range(200)]
        edges = [{"from": nodes[i]["id"], "to": nodes[i - 1]["id"], "rel": "imports"} for i in range(1, 200)]
        self.whole = json.dumps({"nodes": nodes, "edges": edges}, indent=2).encode()

    def run_with(self, command, text, cut_at=None):
        with open(self.graph, "wb") as f:
            f.write(text)
        env = self.env
        if cut_at is not None:
            env = dict(env, LD_PRELOAD=FAULT_LIB, TARVELLE_CUT_FILE=self.graph, TARVELLE_CUT_AT=str(cut_at))
        args = command if command[0] == "kestil" else (*command, self.proj)
        p = subprocess.run([os.path.join(self.tree, "bin", args[0]), *args[1:]], cwd=self.proj, env=env,
                           capture_output=True, timeout=120)
        return p.returncode, p.stdout, p.stderr

    def test_read_as_the_bytes_it_got(self):
        for command in self.COMMANDS:
            for cut_at in (0, 5000, len(self.whole) // 2):
                with self.subTest(command=command[0], cut_at=cut_at):
                    want = self.run_with(command, self.whole[:cut_at])
                    got = self.run_with(command, self.whole, cut_at)
                    self.assertGreaterEqual(got[0], 0, got[2][-2000:])
                    self.assertEqual(got, want)


@needs_fault_lib
class NoThreadToStart(unittest.TestCase):
    """With no thread to start, every command does its work on the calling thread and
    gives what a normal run gives: status, output, and the files it writes."""
    NO_THREADS = {"LD_PRELOAD": FAULT_LIB, "TARVELLE_NO_THREADS": "1"}
    SCRIPT = ("import json, audit\n"
              "r = audit.run_audit('proj')\n"
              "print(json.dumps(r, sort_keys=True, default=repr))\n")

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = pathlib.Path(os.path.realpath(tmp.name))
        self.proj = self.tmp / "proj"
        self.env = dict(os.environ, HOME=str(self.tmp))

    def fresh_tree(self):
        """The same small project at the same path, with nothing written in it yet."""
        if self.proj.exists():
            shutil.rmtree(self.proj)
        self.proj.mkdir()
        # Enough files that a scan would use several threads.
        for i in range(24):
            (self.proj / f"mod{i}.py").write_text(
                f"import os\nfrom mod{(i + 1) % 24} import handler_{(i + 1) % 24}\n\n"
                f"def handler_{i}(request, db):\n    # TODO: check\n    return db.query({i})\n\n\n"
                f"class Model{i}:\n    def save(self):\n        return fetch('/x')\n")
        self.sources = {p for p in self.proj.rglob("*")}

    def written(self):
        return {str(p.relative_to(self.proj)): p.read_bytes()
                for p in sorted(self.proj.rglob("*")) if p.is_file() and p not in self.sources}

    def run_command(self, command, earlier, extra):
        self.fresh_tree()
        if earlier:
            r = support.run_command(*command, cwd=self.proj, env=self.env, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
        r = support.run_command(*command, cwd=self.proj, env=dict(self.env, **extra), timeout=120)
        return r.returncode, r.stdout, r.stderr, self.written()

    def test_commands_work_on_the_calling_thread(self):
        commands = {
            "vorlane": (("vorlane", "--root", "."), False),
            "vorlane over its earlier output": (("vorlane", "--root", "."), True),
            "vorlane_ast": (("vorlane_ast", "--root", "."), False),
            "kestil scan": (("kestil", "scan", "--root", ".", "--out", "kestil_graph.json"), True),
        }
        for name, (command, earlier) in commands.items():
            with self.subTest(command=name):
                want = self.run_command(command, earlier, {})
                self.assertEqual(want[0], 0, want[2][-2000:])
                self.assertTrue(want[3])
                got = self.run_command(command, earlier, self.NO_THREADS)
                self.assertEqual(got[:3], want[:3])
                self.assertEqual(sorted(got[3]), sorted(want[3]))
                self.assertTrue(got[3] == want[3], "the files written differ")

    def test_run_audit_works_on_the_calling_thread(self):
        tmp, proj = self.tmp, self.proj
        (proj / ".nimbrel").mkdir(parents=True)
        (proj / "app.py").write_text("# TODO: split\nimport db\n\ndef route():\n    return db.query()\n")
        graph = {"nodes": [{"id": "app.py", "kind": "file", "path": "app.py"},
                           {"id": "db.py", "kind": "file", "path": "db.py"}],
                 "edges": [{"from": "app.py", "to": "db.py", "rel": "imports"},
                           {"from": "db.py", "to": "app.py", "rel": "imports"}]}
        (proj / ".nimbrel" / "info_graph.json").write_text(json.dumps(graph))
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([support.ROOT, support.SRC]), HOME=str(tmp))
        runs = [subprocess.run([sys.executable, "-c", self.SCRIPT], cwd=tmp, capture_output=True, text=True,
                               env=dict(env, **extra), timeout=120)
                for extra in ({}, self.NO_THREADS)]
        for r in runs:
            self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        self.assertIn('"circular_deps"', runs[0].stdout)
        self.assertEqual(runs[1].stdout, runs[0].stdout)
        self.assertEqual(runs[1].stderr, runs[0].stderr)


class GraphWithByteOrderMark(unittest.TestCase):
    """Texts the fast reader declines go to the host's own reading, which drops a leading
    byte-order mark as its text-mode open with "utf-8-sig" does."""

    def test_the_host_reading_drops_the_mark(self):
        from tarvelle import kestil
        cases = ['{"nodes": [], "edges": [], "a": 1e400}',  # a float the fast reader leaves to the host
                 '{"nodes": [], "edges": [\n',  # a broken file: the host's own error
                 '{"nodes": [], "edges": [], "b": "\\ud800"}']  # a lone surrogate
        with tempfile.TemporaryDirectory() as tmp:
            path = pathlib.Path(tmp, "info_graph.json")
            saved = kestil.GRAPH_JSON
            self.addCleanup(setattr, kestil, "GRAPH_JSON", saved)
            kestil.GRAPH_JSON = path
            for text in cases:
                with self.subTest(text=text):
                    path.write_bytes(b"\xef\xbb\xbf" + text.encode())
                    try:
                        want = json.loads(path.read_text(encoding="utf-8-sig"))
                    except json.JSONDecodeError as e:
                        with self.assertRaises(json.JSONDecodeError) as cm:
                            kestil.load_graph()
                        self.assertEqual(str(cm.exception), str(e))
                    else:
                        got = kestil.load_graph()
                        self.assertEqual(repr(got), repr(want))
            self.assertTrue(math.isinf(json.loads(cases[0])["a"]))


if __name__ == "__main__":
    unittest.main()
