"""VORLANE_THREADS=N bounds every command: no more than N threads beside the main one run
at once, counted by a library loaded into the command that sees every thread it starts
and every join: a thread counts from its start to its join (a detached one to its end),
so the figure does not depend on how the threads happen to overlap."""
import os
import shutil
import tempfile
import unittest
from pathlib import Path

import tests.host.support as support

PEAK_LIB = os.environ.get("TARVELLE_THREAD_PEAK_LIB")


@unittest.skipUnless(PEAK_LIB and os.path.exists(PEAK_LIB), "the thread-counting library is not built")
class ThreadBoundTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = Path(os.path.realpath(self._tmp.name))
        self.tree = self.dir / "tree"
        # Enough files that a scan uses every thread it may.
        for i in range(60):
            d = self.tree / f"pkg{i % 5}"
            d.mkdir(parents=True, exist_ok=True)
            (d / f"mod{i}.py").write_text(
                f"import os\nfrom pkg{(i + 1) % 5} import mod{i + 1}\n\n"
                f"def handler_{i}(request, db):\n    # TODO: check\n    return db.query({i})\n\n\n"
                f"class Model{i}:\n    def save(self):\n        return fetch('/x')\n")
            (d / f"view{i}.ts").write_text(f"export function view{i}() {{ return fetch('/api/{i}'); }}\n")
        self.out = self.dir / "out"
        self.out.mkdir()

    def tearDown(self):
        self._tmp.cleanup()

    def peak(self, threads, *command):
        env = dict(os.environ, VORLANE_THREADS=str(threads), LD_PRELOAD=PEAK_LIB,
                   TARVELLE_THREAD_PEAK_FILE=str(self.dir / "peak"))
        r = support.run_command(*command, env=env, cwd=self.tree)
        self.assertEqual(r.returncode, 0, r.stderr)
        return int((self.dir / "peak").read_text())

    def test_no_command_runs_more_threads_than_the_setting(self):
        commands = {
            "vorlane": ("vorlane", "--root", str(self.tree), "--out", str(self.out / "g.json")),
            "kestil scan": ("kestil", "scan", "--root", str(self.tree), "--out", str(self.out / "k.json")),
            "vorlane_ast": ("vorlane_ast", "--root", str(self.tree)),
            "audit": ("audit", "--root", str(self.tree), "--out", str(self.out / "audit.json"), "--json"),
        }
        for threads in (1, 4):
            for name, command in commands.items():
                # The second run also reads the graph the first one wrote.
                for run in ("first", "again"):
                    with self.subTest(command=name, threads=threads, run=run):
                        peak = self.peak(threads, *command)
                        self.assertLessEqual(peak, threads)
                        # The counting sees the threads: on four, each command uses more than one.
                        if threads == 4:
                            self.assertGreater(peak, 1)
            shutil.rmtree(self.tree / ".nimbrel")
            for f in self.out.iterdir():
                f.unlink()

    def test_an_earlier_graph_read_in_pieces_counts_against_the_setting(self):
        # Past 64 MiB the earlier graph is checked on several threads at once, while the
        # scan beside its load runs on the rest: both come out of the same setting. The
        # tree is large enough that the scan's threads are still at work when the check
        # starts.
        (self.tree / "big").mkdir()
        support.write_many_modules(self.tree / "big", dirs=10, files=100, body="".join(
            f"def func_{k}(a, b):\n    return helper_{k}(a) + {k}\n\nclass K{k}:\n    pass\n" for k in range(30)))
        pad = "x" * (64 << 20)
        commands = {
            "vorlane": ("vorlane", "--root", str(self.tree), "--out", str(self.out / "g.json")),
            "kestil scan": ("kestil", "scan", "--root", str(self.tree), "--out", str(self.out / "k.json")),
        }
        for threads in (1, 4):
            for name, command in commands.items():
                with self.subTest(command=name, threads=threads):
                    with open(command[-1], "w") as f:
                        f.write('{"nodes": [], "edges": [], "pad": "')
                        f.write(pad)
                        f.write('"}')
                    self.assertLessEqual(self.peak(threads, *command), threads)

    def test_audit_runs_its_plan_at_every_budget(self):
        # The checks over the graph on the run's own thread; the source checks on one
        # more thread up to three, then each on its own with a share of the rest.
        support.run_command("vorlane_ast", "--root", str(self.tree), cwd=self.tree)
        expected = {1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 5, 7: 6, 8: 6}
        for threads, want in expected.items():
            with self.subTest(threads=threads):
                self.assertEqual(self.peak(threads, "audit", "--root", str(self.tree), "--out",
                                           str(self.out / "audit.json"), "--json"), want)


if __name__ == "__main__":
    unittest.main()
