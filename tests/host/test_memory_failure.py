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

# Address-space limits from where reading the graph fails half way (the values read so
# far freed as the failure leaves the reader) to where the checks or the report fail with
# the graph held.
LIMITS_MIB = (100, 120, 140, 160, 180, 200)


# A sanitizer's runtime maps its shadow memory at start, far beyond any of these limits.
@unittest.skipIf("asan" in os.environ.get("LD_PRELOAD", ""), "an address-space limit leaves no room for a sanitizer")
class MemoryFailureTest(unittest.TestCase):
    def test_audit_out_of_memory_ends_with_status_1(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            (root / ".nimbrel").mkdir()
            # A chain whose ids all point back at its start: the graph takes tens of
            # megabytes once read, and the report of the cycles it records (five million
            # ids, a hundred megabytes of text) more than the limits leave.
            n = 20000
            ids = [f"m{i}" for i in range(n)]
            edges = [{"from": ids[i], "to": ids[i + 1], "rel": "imports"} for i in range(n - 1)]
            edges += [{"from": ids[i], "to": ids[0], "rel": "imports"} for i in range(1, n)]
            graph = {"nodes": [{"id": i, "kind": "file", "path": i} for i in ids], "edges": edges}
            (root / ".nimbrel" / "info_graph.json").write_text(json.dumps(graph))

            for mib in LIMITS_MIB:
                for threads in ("1", "4"):
                    with self.subTest(limit_mib=mib, threads=threads):
                        def limit():
                            resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))

                        r = subprocess.run(
                            [os.path.join(support.BIN, "audit"), "--root", str(root), "--no-color"],
                            env=dict(os.environ, VORLANE_THREADS=threads, HOME=tmp), capture_output=True, text=True,
                            preexec_fn=limit, timeout=120)
                        self.assertEqual(r.returncode, 1, r.stderr[-2000:])
                        # The auditor's reader takes a graph it cannot read, for whatever
                        # reason, as no graph.
                        self.assertTrue("MemoryError" in r.stderr or "No info_graph.json found" in r.stderr,
                                        r.stderr[-2000:])


if __name__ == "__main__":
    unittest.main()
