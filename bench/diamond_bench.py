#!/usr/bin/env python3
"""The graph builders on folders joined again by directory links (diamonds).

    python3 bench/diamond_bench.py [--install dist/root] [--timeout 60] [--compare DIR]

Each tree is a chain of folders lv0 .. lvN, each holding one module and two links to the
next folder, so that 2^k paths lead to lvk: 17 folders with 32 links, and 21 with 40.
Prints, per tree and command, the wall time and the peak resident memory of the command's
process (each run alone, in a fresh process, with HOME and the data folder private);
"timeout" where it did not end within --timeout seconds. The target is well within a
second and under 200 MB for each.

With --compare DIR (another install tree), each command's output files are compared with
those of the same command from DIR on the same tree, on those two diamonds (where DIR ends
within the timeout), a diamond of 7 levels, and trees that mix links with pruned names.
"""
import argparse
import os
import shutil
import signal
import subprocess
import tempfile
import time


def make_diamond(top, levels):
    for k in range(levels + 1):
        lv = os.path.join(top, f"lv{k}")
        os.makedirs(lv, exist_ok=True)
        with open(os.path.join(lv, f"m{k}.py"), "w") as f:
            f.write(f"import m{k + 1}\nfrom lv{k} import x\n\ndef f{k}():\n    return {k}\n")
        with open(os.path.join(lv, f"n{k}.ts"), "w") as f:
            f.write(f"import {{ g }} from './m{k}';\nexport function h{k}() {{ return 1; }}\n")
        if k < levels:
            os.symlink(f"../lv{k + 1}", os.path.join(lv, "a"))
            os.symlink(f"../lv{k + 1}", os.path.join(lv, "b"))


def make_mixed(top):
    """A diamond whose folders are also reached under pruned names ("node_modules",
    "venv", "build" with an artefact folder, ".git") and through a folder named venv."""
    make_diamond(top, 6)
    os.makedirs(os.path.join(top, "lv2", "classes"), exist_ok=True)
    for name, target in (("node_modules", "lv3"), ("venv", "lv1"), (".git", "lv4"), ("build", "lv2"),
                         ("ok", "lv3"), ("zz", "lv5")):
        os.symlink(target, os.path.join(top, name))
    os.makedirs(os.path.join(top, "a", "venv"), exist_ok=True)
    os.symlink("../../lv2", os.path.join(top, "a", "venv", "in"))
    os.symlink("../lv0", os.path.join(top, "lv6", "back"))


def commands(install, root, out):
    b = os.path.join(install, "bin")
    return [
        ("vorlane", [f"{b}/vorlane", "--root", root, "--out", f"{out}/vorlane/g.json"], ["vorlane"]),
        ("vorlane_ast", [f"{b}/vorlane_ast", "--root", root, "--out", f"{out}/ast/g.json", "--compare"], ["ast"]),
        ("kestil scan", [f"{b}/kestil", "scan", "--root", root, "--out", f"{out}/kestil/g.json"], ["kestil"]),
    ]


def run(argv, env, timeout, cwd):
    """(seconds, peak MB) of one run, or None on a timeout; raises on a failed run."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            start_new_session=True)
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            os.killpg(proc.pid, signal.SIGKILL)
            os.wait4(proc.pid, 0)
            return None
        time.sleep(0.01)
    took = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{argv[0]} failed: {proc.stderr.read().decode(errors='replace')}")
    return took, usage.ru_maxrss / 1024


def outputs(out, sub):
    files = {}
    base = os.path.join(out, sub)
    for dp, _, fn in os.walk(base):
        for f in fn:
            with open(os.path.join(dp, f), "rb") as fh:
                files[os.path.relpath(os.path.join(dp, f), base)] = fh.read()
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--install", default="dist/root")
    ap.add_argument("--compare", help="another install tree whose outputs must be the same")
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    installs = [os.path.abspath(args.install)] + ([os.path.abspath(args.compare)] if args.compare else [])
    trees = [("diamond 17/32", lambda t: make_diamond(t, 16), True), ("diamond 21/40", lambda t: make_diamond(t, 20), True)]
    if args.compare:
        trees += [("diamond 7/12", lambda t: make_diamond(t, 6), False), ("mixed", make_mixed, False)]
    differ = 0
    with tempfile.TemporaryDirectory() as tmp:
        for t, (label, make, timed) in enumerate(trees):
            # One tree for both installs, at one path: the graphs hold the root.
            base = os.path.join(tmp, str(t))
            root = os.path.join(base, "proj")
            make(root)
            results = []
            for n, install in enumerate(installs):
                inst, home, out, cwd = (os.path.join(base, f"{part}{n}") for part in ("install", "home", "out", "cwd"))
                shutil.copytree(install, inst, symlinks=True, ignore=shutil.ignore_patterns("data"))
                os.makedirs(os.path.join(inst, "src", "tarvelle", "data"))
                os.makedirs(home)
                os.makedirs(cwd)
                env = dict(os.environ, HOME=home)
                got = {}
                for name, argv, subs in commands(inst, root, out):
                    os.makedirs(os.path.join(out, subs[0]))
                    r = run(argv, env, args.timeout, cwd)
                    if timed or r is None:
                        where = "" if n == 0 else f" [{install}]"
                        figure = "timeout" if r is None else f"{r[0]:6.2f} s {r[1]:7.1f} MB"
                        print(f"{label:14} {name:12} {figure}{where}", flush=True)
                    got[name] = None if r is None else (outputs(out, subs[0]), outputs(cwd, ""))
                results.append(got)
            if len(results) == 2:
                for name in results[0]:
                    a, b = results[0][name], results[1][name]
                    if a is None or b is None:
                        continue
                    same = a == b
                    differ += not same
                    print(f"{label:14} {name:12} outputs {'identical' if same else 'DIFFER'}", flush=True)
    return 1 if differ else 0


if __name__ == "__main__":
    raise SystemExit(main())
