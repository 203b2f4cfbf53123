#!/usr/bin/env python3
"""Import benchmark: what importing the seven modules into one interpreter adds to its
process, and how long it takes.

    python3 bench/import_bench.py [--root dist/root] [--runs 5]

Each run is a fresh interpreter that imports the modules in turn; the figures are the
address space (VmSize) and resident size (VmRSS) the imports add, module by module and in
all, from /proc/self/status (Linux), and the time of the seven imports, best of --runs.
The address space added should stay well under 128 MiB: the modules' code, their
libraries and the allocator's arenas, nothing held in advance.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)
MODULES = ["tarvelle.vorlane", "tarvelle.kestil", "tarvelle.bundrel", "tarvelle.wendle_claude", "tarvelle.halberk",
           "vorlane_ast", "audit"]

SCRIPT = r"""
import importlib, json, os, sys, time
root = sys.argv[1]
sys.path[:0] = [root, os.path.join(root, "src")]

def status():
    fields = {}
    with open("/proc/self/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmSize", "VmRSS"):
                fields[key] = int(rest.split()[0]) << 10
    return fields

start = status()
rows, last = [], start
t = time.perf_counter()
for name in sys.argv[2:]:
    importlib.import_module(name)
    now = status()
    rows.append([name, now["VmSize"] - last["VmSize"], now["VmRSS"] - last["VmRSS"]])
    last = now
elapsed = time.perf_counter() - t
print(json.dumps({"rows": rows, "size": last["VmSize"] - start["VmSize"], "rss": last["VmRSS"] - start["VmRSS"],
                  "start": start["VmSize"], "seconds": elapsed}))
"""


def mib(n):
    return f"{n / (1 << 20):8.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(PROJECT, "dist", "root"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not sys.platform.startswith("linux"):
        sys.exit("reads /proc/self/status: Linux only")
    root = os.path.abspath(args.root)
    results = []
    for _ in range(args.runs):
        out = subprocess.run([sys.executable, "-c", SCRIPT, root, *MODULES], capture_output=True, text=True, check=True)
        results.append(json.loads(out.stdout))
    first = results[0]
    print(f"install tree: {root}")
    print(f"interpreter before the imports: {mib(first['start'])} of address space")
    print(f"{'module':<26}{'address space':>16}{'resident':>16}")
    for name, size, rss in first["rows"]:
        print(f"{name:<26}{mib(size):>16}{mib(rss):>16}")
    print(f"{'all seven':<26}{mib(first['size']):>16}{mib(first['rss']):>16}")
    sizes = sorted(r["size"] for r in results)
    print(f"address space added, over {args.runs} runs: min {mib(sizes[0]).strip()}, max {mib(sizes[-1]).strip()}")
    print(f"time of the seven imports, best of {args.runs}: {min(r['seconds'] for r in results) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
