#!/usr/bin/env python3
"""Graph load benchmark: writes a graph file of about --megabytes MB (files with their
leading text, one import edge each), then times the retrieval engine's `load_graph` of it
in one process per install, the installs taking turns, and prints the best of --runs for
each and the ratio of the first to the second.

    python3 bench/graph_load_bench.py [--root dist/root] [--before OTHER_ROOT] [--megabytes 245] [--runs 7]

With --before, the ratio is root / before: at or under 1, the root's install loads the
file as fast as the other. The host's own json.load of the same file is timed beside them.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)

TIMER = r"""
import gc, json, pathlib, sys, time
root, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
if root:
    sys.path[:0] = [root + "/src", root]
    from tarvelle import kestil
    kestil.GRAPH_JSON = pathlib.Path(path)
    load = kestil.load_graph
else:
    def load():
        with open(path, encoding="utf-8-sig") as f:
            return json.load(f)
best = None
for _ in range(runs):
    gc.collect()
    gc.disable()
    t = time.perf_counter()
    g = load()
    dt = time.perf_counter() - t
    gc.enable()
    best = dt if best is None else min(best, dt)
    del g
print(best)
"""


def write_graph(path, megabytes):
    rnd = random.Random(3)
    words = ["order", "invoice", "payment", "checkout", "button", "badge", "card", "modal", "table", "user"]
    nodes, edges, size, i = [], [], 0, 0
    while size < megabytes * 1_000_000:
        node = {"id": f"file:src/m{i}.ts", "kind": "file", "path": f"src/m{i}.ts", "name": f"m{i}",
                "content": " ".join(rnd.choice(words) for _ in range(150)), "line_start": 1, "line_end": 40}
        nodes.append(node)
        edges.append({"from": node["id"], "to": f"file:src/m{i // 2}.ts", "rel": "imports"})
        size += 1300
        i += 1
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"nodes": nodes, "edges": edges}, f, indent=2)


def timed(root, path, runs):
    out = subprocess.run([sys.executable, "-c", TIMER, root, path, str(runs)], capture_output=True, text=True,
                         check=True)
    return float(out.stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(PROJECT, "dist", "root"))
    ap.add_argument("--before")
    ap.add_argument("--megabytes", type=int, default=245)
    ap.add_argument("--runs", type=int, default=7)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "info_graph.json")
        write_graph(path, a.megabytes)
        print(f"graph file: {os.path.getsize(path) / 1e6:.0f} MB")
        installs = [("root", os.path.abspath(a.root))]
        if a.before:
            installs.append(("before", os.path.abspath(a.before)))
        best = {name: None for name, _ in installs}
        # One run each in turn, so that the machine's load falls on both alike.
        for _ in range(a.runs):
            for name, root in installs:
                t = timed(root, path, 1)
                best[name] = t if best[name] is None else min(best[name], t)
        host = timed("", path, 3)
        for name, root in installs:
            print(f"load_graph ({name}, {root}): {best[name]:.3f} s")
        print(f"host json.load: {host:.3f} s")
        if a.before:
            print(f"ratio root / before: {best['root'] / best['before']:.2f}")
        print(f"ratio root / host json.load: {best['root'] / host:.2f}")


if __name__ == "__main__":
    main()
