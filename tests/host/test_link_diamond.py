"""Folders joined again by directory links (a diamond): the builders walk each folder once,
and their graphs keep the ids and order that the walk along every path gives."""
import json
import os
import tempfile
import unittest

from tests.host import support

from tarvelle import vorlane
import vorlane_ast


def make_diamond(top, levels):
    """Folders lv0 .. lv<levels> under `top`, each with one module and two links to the
    next: 2^k paths lead to lv<k> from lv0."""
    for k in range(levels + 1):
        lv = os.path.join(top, f"lv{k}")
        os.makedirs(lv, exist_ok=True)
        with open(os.path.join(lv, f"m{k}.py"), "w") as f:
            f.write(f"import m{k + 1}\n\ndef f{k}():\n    pass\n")
        if k < levels:
            os.symlink(f"../lv{k + 1}", os.path.join(lv, "a"))
            os.symlink(f"../lv{k + 1}", os.path.join(lv, "b"))


class DiamondTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = os.path.realpath(self._tmp.name)
        self.proj = os.path.join(self.dir, "proj")
        self.env = dict(os.environ, HOME=self.dir)

    def tearDown(self):
        self._tmp.cleanup()

    def file_ids(self, graph):
        return [n["id"] for n in graph["nodes"] if n["kind"] == "file"]

    def test_graph_keeps_the_first_path_of_each_id_in_order(self):
        make_diamond(self.proj, 7)
        with open(os.path.join(self.proj, "lv3", "extra.md"), "w") as f:
            f.write("# extra\n")
        # A link into the middle from the top, and folders reached under pruned names too.
        os.symlink("lv4", os.path.join(self.proj, "mid"))
        os.symlink("lv2", os.path.join(self.proj, "node_modules"))
        os.symlink("../lv5", os.path.join(self.proj, "lv1", "build"))
        for module in (vorlane, vorlane_ast):
            # The walk along every path, its first path of each id kept.
            want = []
            for p in module.walk_files(self.proj):
                rel = os.path.relpath(os.path.realpath(p), self.proj)
                if rel not in want:
                    want.append(rel)
            self.assertEqual(len(want), 9)
            graph = module.scan(self.proj)
            self.assertEqual(self.file_ids(graph), want, module.__name__)

    def test_commands_end_on_a_diamond_of_21_levels(self):
        make_diamond(self.proj, 20)  # 21 folders and 40 links
        runs = [
            ("vorlane", "--root", self.proj, "--out", os.path.join(self.dir, "out", "g.json")),
            ("vorlane_ast", "--root", self.proj, "--out", os.path.join(self.dir, "out", "ast.json")),
            ("kestil", "scan", "--root", self.proj, "--out", os.path.join(self.dir, "out", "k.json")),
        ]
        for cmd in runs:
            r = support.run_command(*cmd, cwd=self.dir, env=self.env, timeout=60)
            self.assertEqual(r.returncode, 0, (cmd, r.stderr))
        for name in ("g.json", "ast.json", "k.json"):
            with open(os.path.join(self.dir, "out", name)) as f:
                graph = json.load(f)
            self.assertEqual(sorted(self.file_ids(graph)), sorted(f"lv{k}/m{k}.py" for k in range(21)), name)


if __name__ == "__main__":
    unittest.main()
