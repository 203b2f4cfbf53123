#!/usr/bin/env python3
"""Cycle benchmark: the audit of a graph whose import chain points back at its start.

    python3 bench/cycle_bench.py [--root dist/root] [--links 300 3000 20000]

For each length a scratch project gets a committed graph of a chain of that many imports,
m0 -> m1 -> ... , plus an edge from every id back to m0, the chain's edges first: every
id is reached before its edge back is walked, so the cycle check records one cycle per id
on its way back, of every length. `audit --root` runs on it; the rows are the wall time,
the peak resident memory of the command, its exit status and the number of cycles its
report counts. The figures move with the machine's load.
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write_graph(root, links):
    ids = [f"src/m{i}.py" for i in range(links)]
    edges = [{"from": ids[i], "to": ids[i + 1], "rel": "imports"} for i in range(links - 1)]
    edges += [{"from": ids[i], "to": ids[0], "rel": "imports"} for i in range(1, links)]
    nodes = [{"id": i, "kind": "file", "path": i} for i in ids]
    os.makedirs(os.path.join(root, ".nimbrel"))
    with open(os.path.join(root, ".nimbrel", "info_graph.json"), "w") as f:
        json.dump({"nodes": nodes, "edges": edges}, f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(HERE, "..", "dist", "root"))
    ap.add_argument("--links", type=int, nargs="+", default=[300, 3000, 20000])
    args = ap.parse_args()
    audit = os.path.join(os.path.abspath(args.root), "bin", "audit")
    print(f"{'links':>7} {'seconds':>8} {'peak MB':>8} {'status':>6} {'cycles':>7} {'report MB':>9}")
    for links in args.links:
        with tempfile.TemporaryDirectory() as tmp:
            write_graph(tmp, links)
            start = time.perf_counter()
            p = subprocess.Popen([audit, "--root", tmp, "--no-color"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, env=dict(os.environ, HOME=tmp))
            out = p.stdout.read()
            # The command's own peak, from its own usage figures.
            _, status, usage = os.wait4(p.pid, 0)
            elapsed = time.perf_counter() - start
            returncode = os.waitstatus_to_exitcode(status)
            peak = usage.ru_maxrss / 1024
            cycles = next((line.split("(")[1].split()[0] for line in out.splitlines()
                           if line.startswith("CIRCULAR DEPS")), "0")
            report = os.path.join(tmp, ".nimbrel", "audit_report.json")
            size = os.path.getsize(report) / 1e6 if os.path.exists(report) else 0
            print(f"{links:>7} {elapsed:>8.2f} {peak:>8.0f} {returncode:>6} {cycles:>7} {size:>9.1f}")


if __name__ == "__main__":
    main()
