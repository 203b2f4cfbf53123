"""A failed allocation, on whatever thread, reaches the host as its MemoryError: the
command ends with status 1 and the trace, never with an abort."""
import json
import os
import resource
import subprocess
import tempfile
import unittest
from pathlib import Path

import tests.host.support as support


class MemoryFailureTest(unittest.TestCase):
    def test_audit_out_of_memory_ends_with_memory_error(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            (root / ".nimbrel").mkdir()
            # A chain whose ids all point back at its start: the report of the cycles it
            # records (five million ids, a hundred megabytes of text) needs more than the
            # limit below leaves once the interpreter and the graph are in.
            n = 20000
            ids = [f"m{i}" for i in range(n)]
            edges = [{"from": ids[i], "to": ids[i + 1], "rel": "imports"} for i in range(n - 1)]
            edges += [{"from": ids[i], "to": ids[0], "rel": "imports"} for i in range(1, n)]
            graph = {"nodes": [{"id": i, "kind": "file", "path": i} for i in ids], "edges": edges}
            (root / ".nimbrel" / "info_graph.json").write_text(json.dumps(graph))

            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (220 << 20, 220 << 20))

            for threads in ("1", "4"):
                with self.subTest(threads=threads):
                    r = subprocess.run(
                        [os.path.join(support.BIN, "audit"), "--root", str(root), "--no-color"],
                        env=dict(os.environ, VORLANE_THREADS=threads, HOME=tmp), capture_output=True, text=True,
                        preexec_fn=limit, timeout=120)
                    self.assertEqual(r.returncode, 1, r.stderr[-2000:])
                    self.assertIn("MemoryError", r.stderr)


if __name__ == "__main__":
    unittest.main()
