#!/usr/bin/env python3
"""Rescan benchmark: `vorlane` run again over a tree whose earlier graph is large, so that
the earlier graph is loaded (and checked in pieces) beside the scan, and the pair written
over the earlier one.

    python3 bench/rescan_bench.py [--root dist/root] [--before OTHER_ROOT] [--files 6000]
                                  [--runs 5] [--threads 0,4,1]

Makes a tree of --files Python files (30 functions and 30 classes each: a graph of about
32 KB a file), has each install write its own graph of it once, then times `vorlane --root
TREE --out GRAPH` over that graph, the installs taking turns, for each VORLANE_THREADS
setting (0: unset, the machine's default). Prints the best of --runs for each, and with
--before the ratio root / before: at or under 1, the root's install rescans as fast as
the other.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)


def make_tree(tree, files):
    for i in range(files):
        d = os.path.join(tree, f"pkg{i % 50}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"m{i}.py"), "w") as f:
            f.write("".join(f"def func_{i}_{k}(a, b):\n    return helper_{k}(a) + {k}\n\nclass K{i}_{k}:\n    pass\n"
                            for k in range(30)))


def run(root, tree, out, threads):
    env = dict(os.environ)
    env.pop("VORLANE_THREADS", None)
    if threads:
        env["VORLANE_THREADS"] = str(threads)
    t = time.perf_counter()
    subprocess.run([os.path.join(root, "bin", "vorlane"), "--root", tree, "--out", out], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(PROJECT, "dist", "root"))
    ap.add_argument("--before")
    ap.add_argument("--files", type=int, default=6000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--threads", default="0,4,1")
    args = ap.parse_args()
    installs = [("root", args.root)] + ([("before", args.before)] if args.before else [])
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "tree")
        make_tree(tree, args.files)
        outs = {}
        for name, root in installs:
            os.makedirs(os.path.join(tmp, name))
            outs[name] = os.path.join(tmp, name, "info_graph.json")
            run(root, tree, outs[name], 0)
        size = os.path.getsize(outs["root"])
        print(f"tree: {args.files} files; earlier graph: {size / 1e6:.1f} MB")
        for threads in (int(t) for t in args.threads.split(",")):
            best = {name: float("inf") for name, _ in installs}
            for _ in range(args.runs):
                for name, root in installs:
                    best[name] = min(best[name], run(root, tree, outs[name], threads))
            line = f"VORLANE_THREADS={threads or 'unset'}: " + ", ".join(
                f"{name} {best[name]:.3f} s" for name, _ in installs)
            if args.before:
                line += f"; ratio {best['root'] / best['before']:.2f}"
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
