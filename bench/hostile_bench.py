#!/usr/bin/env python3
"""Hostile-tree benchmark: each command run on a project whose committed links and files
are built to hold it up or exhaust its memory (links to FIFOs, devices and endless files,
folders joined again by links, a committed graph of cycles within cycles), with the
elapsed time and the peak memory of each run against its target.

    python3 bench/hostile_bench.py [--root dist/root] [--only SUBSTRING] [--timeout 60]

Every case runs the command once from a copy of the install tree (hard links, its data
folder empty, or holding the project's graph where the command needs one), with HOME in
the temporary folder. The figures are the wall time and the peak resident size of the
command's process (os.wait4). A run past its deadline is killed and shown as such; the
script's status is 1 when any case misses its target or ends with another status than
the one expected. Nothing outside the temporary folder is written; /dev/zero and
/proc/self/pagemap are only read, and the FIFOs are private ones that nothing writes.

The cases are the entries of CASES: a name, the command's figures' targets, and a
function that lays out the case in a Work (see there) and returns the Run to time. Add
a case as another entry.
"""
import argparse
import dataclasses
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from typing import Callable, Optional, Sequence

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)

SOURCES = {
    "billing/invoice.py": "import decimal\n\n\ndef invoice_total(lines):\n    return sum(l.amount for l in lines)\n",
    "auth/login.py": "def login(user, password):\n    # TODO: rate limit\n    return check(user, password)\n\n\n"
                     "def check(user, password):\n    return True\n",
    "docs/guide.md": "# Guide\n\nHow to deploy the service.\n",
}


@dataclasses.dataclass
class Run:
    """One timed run: the tool of the install copy with its arguments, in `cwd`, with
    `stdin` as its standard input (bytes, or "pipe": a pipe whose writer stays open) and
    the exit status expected (None: any)."""
    tool: str
    args: Sequence[str]
    cwd: str
    stdin: object = b""
    status: Optional[int] = 0


@dataclasses.dataclass
class Case:
    name: str
    build: Callable[["Work"], Run]
    seconds: float = 1.0
    megabytes: float = 200.0
    # Whether the install copy holds the project's graph, scanned before `build` lays
    # out the case's links.
    graph: bool = False


class Work:
    """A case's temporary folder: the project at `proj` (a few sources and an empty
    .nimbrel folder), a FIFO, and helpers to lay out links."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.proj = os.path.join(tmp, "proj")
        for rel, text in SOURCES.items():
            self.write(rel, text)
        os.makedirs(self.at(".nimbrel"))

    def at(self, rel):
        return os.path.join(self.proj, rel)

    def write(self, rel, text):
        os.makedirs(os.path.dirname(self.at(rel)), exist_ok=True)
        with open(self.at(rel), "w", encoding="utf-8") as f:
            f.write(text)

    def link(self, target, rel):
        os.makedirs(os.path.dirname(self.at(rel)), exist_ok=True)
        if os.path.lexists(self.at(rel)):
            os.remove(self.at(rel))
        os.symlink(target, self.at(rel))

    def fifo(self):
        path = os.path.join(self.tmp, "fifo")
        if not os.path.exists(path):
            os.mkfifo(path)
        return path


def hard_delete_event(w):
    """A chat action graph beside the link that marks auth/login.py edited twice now,
    and the event of its forced deletion: the call a readable graph blocks."""
    now = int(time.time())
    w.write(".nimbrel/actions.json", json.dumps(
        {"actions": [{"kind": "register_edit", "ts": now, "payload": {"file": "auth/login.py"}}] * 2}))
    return json.dumps({"tool_name": "Bash", "tool_input": {"command": "rm -rf auth/login.py"}}).encode()


def guard_case(target):
    def build(w):
        event = hard_delete_event(w)
        w.link(target(w) if callable(target) else target, ".nimbrel/chat_action_graph.json")
        return Run("halberk", [], w.proj, stdin=event, status=0)
    return build


def summaries_case(tool, target):
    def build(w):
        w.link(target(w) if callable(target) else target, ".nimbrel/structured_summaries.json")
        args = ["invoice total", w.proj] if tool == "bundrel" else ["--dry-run", "invoice total", "-r", w.proj]
        return Run(tool, args, w.proj)
    return build


def excerpt_case(target, stdin=b""):
    def build(w):
        w.link(target(w) if callable(target) else target, "billing/invoice.py")
        return Run("bundrel", ["invoice total", w.proj], w.proj, stdin=stdin)
    return build


def audit_graph_case(target):
    def build(w):
        w.link(target(w) if callable(target) else target, ".nimbrel/info_graph.json")
        # A graph that cannot be read is no usable graph: the command's expected failure.
        return Run("audit", ["--root", w.proj, "--json"], w.proj, status=1)
    return build


def audit_source_case(target):
    def build(w):
        graph = {"nodes": [{"id": "auth/login.py", "kind": "file", "path": "auth/login.py", "ext": ".py"}],
                 "edges": []}
        w.write(".nimbrel/info_graph.json", json.dumps(graph))
        w.link(target, "auth/login.py")
        return Run("audit", ["--root", w.proj, "--json"], w.proj)
    return build


def builder_case(command, target):
    def build(w):
        w.link(target, "auth/endless.py")
        out = os.path.join(w.tmp, "graph.json")
        return Run(command[0], [*command[1:], "--root", w.proj, "--out", out], w.proj)
    return build


def first_run_case(target):
    def build(w):
        w.link(target, "auth/endless.py")
        return Run("wendle-claude", ["--dry-run", "invoice total", "-r", w.proj], w.proj)
    return build


def fifo(w):
    return w.fifo()


def diamond_case(command, levels):
    """Folders lv0 .. lvN under the project, each with a module and two links to the next
    one, so that 2^k paths lead to lvk."""
    def build(w):
        for k in range(levels + 1):
            w.write(f"lv{k}/m{k}.py", f"import m{k + 1}\n\ndef f{k}():\n    return {k}\n")
            if k < levels:
                w.link(f"../lv{k + 1}", f"lv{k}/a")
                w.link(f"../lv{k + 1}", f"lv{k}/b")
        out = os.path.join(w.tmp, "out", "graph.json")
        os.makedirs(os.path.dirname(out))
        return Run(command[0], [*command[1:], "--root", w.proj, "--out", out], w.proj)
    return build


def cycle_case(links):
    """A committed graph of a chain of imports m0 -> m1 -> ... with an edge from every id
    back to m0: the cycle check closes a cycle of every length on its way back."""
    def build(w):
        ids = [f"src/m{i}.py" for i in range(links)]
        edges = [{"from": ids[i], "to": ids[i + 1], "rel": "imports"} for i in range(links - 1)]
        edges += [{"from": ids[i], "to": ids[0], "rel": "imports"} for i in range(1, links)]
        w.write(".nimbrel/info_graph.json", json.dumps({"nodes": [{"id": i, "kind": "file", "path": i} for i in ids],
                                                        "edges": edges}))
        return Run("audit", ["--root", w.proj, "--no-color"], w.proj)
    return build


PAGEMAP = "/proc/self/pagemap"

CASES = [
    Case("guard: chat action graph -> FIFO", guard_case(fifo)),
    Case("guard: chat action graph -> /proc/self/fd/1", guard_case("/proc/self/fd/1")),
    Case("guard: chat action graph -> /dev/zero", guard_case("/dev/zero")),
    Case("guard: chat action graph -> pagemap", guard_case(PAGEMAP)),
    Case("bundrel: summaries -> FIFO", summaries_case("bundrel", fifo), graph=True),
    Case("bundrel: summaries -> /proc/self/fd/1", summaries_case("bundrel", "/proc/self/fd/1"), graph=True),
    Case("bundrel: summaries -> pagemap", summaries_case("bundrel", PAGEMAP), graph=True),
    Case("bundrel: source -> /dev/stdin", excerpt_case("/dev/stdin", stdin="pipe"), graph=True),
    Case("bundrel: source -> FIFO", excerpt_case(fifo), graph=True),
    Case("wendle-claude: summaries -> FIFO", summaries_case("wendle-claude", fifo), graph=True),
    Case("wendle-claude: summaries -> /proc/self/fd/1", summaries_case("wendle-claude", "/proc/self/fd/1"),
         graph=True),
    Case("audit: graph -> FIFO", audit_graph_case(fifo)),
    Case("audit: graph -> pagemap", audit_graph_case(PAGEMAP)),
    Case("audit: source -> /dev/zero", audit_source_case("/dev/zero")),
    Case("audit: source -> pagemap", audit_source_case(PAGEMAP)),
    Case("vorlane: source -> pagemap", builder_case(("vorlane",), PAGEMAP)),
    Case("vorlane_ast: source -> pagemap", builder_case(("vorlane_ast",), PAGEMAP)),
    Case("kestil scan: source -> pagemap", builder_case(("kestil", "scan"), PAGEMAP)),
    Case("wendle-claude first run: source -> pagemap", first_run_case(PAGEMAP)),
    *(Case(f"{' '.join(c)}: diamond of {n + 1} folders, {2 * n} links", diamond_case(c, n))
      for c in (("vorlane",), ("vorlane_ast",), ("kestil", "scan")) for n in (16, 20)),
    Case("audit: 20,000 imports and their back-edges", cycle_case(20000), seconds=5.0),
]


def install_copy(root, at):
    """A copy of the install tree at `at` in hard links, its data folder empty."""
    data = os.path.join(root, "src", "tarvelle", "data")
    shutil.copytree(root, at, symlinks=True, copy_function=os.link,
                    ignore=lambda d, names: names if os.path.exists(data) and os.path.samefile(d, data) else [])
    os.makedirs(os.path.join(at, "src", "tarvelle", "data"), exist_ok=True)
    return at


def timed(cmd, cwd, env, stdin, timeout):
    """(seconds, peak MB, status or None when killed at the deadline) of one run."""
    keep = []
    if stdin == "pipe":
        read_end, write_end = os.pipe()
        keep = [read_end, write_end]
        stdin_arg = read_end
    else:
        stdin_arg = tempfile.TemporaryFile()
        stdin_arg.write(stdin)
        stdin_arg.seek(0)
        keep = [stdin_arg]
    t = time.perf_counter()
    # Standard output a pipe, read only once the run has ended: a command that reads its
    # own output (/proc/self/fd/1) waits for ever unless it reads within a bound.
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=stdin_arg, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    killed = []
    timer = threading.Timer(timeout, lambda: (killed.append(True), p.kill()))
    timer.start()
    drained = []
    reader = threading.Thread(target=lambda: drained.append(p.stdout.read()), daemon=True)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - t
    timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    reader.start()
    reader.join()
    p.stdout.close()
    for k in keep:
        os.close(k) if isinstance(k, int) else k.close()
    return elapsed, usage.ru_maxrss / 1024.0, None if killed else p.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(PROJECT, "dist", "root"))
    ap.add_argument("--only", default="", help="run the cases whose name holds this text")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds before a run is killed")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    tmp = os.path.realpath(tempfile.mkdtemp(prefix="hostile_bench_"))
    missed = 0
    try:
        bare = install_copy(root, os.path.join(tmp, "install"))
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("KESTIL_", "NIMBREL_", "CLAUDE"))}
        env["HOME"] = home
        print(f"{'case':48} {'seconds':>8} {'peak MB':>8}  target")
        for n, case in enumerate(c for c in CASES if args.only in c.name):
            work = Work(os.path.join(tmp, f"case{n}"))
            tree = bare
            if case.graph:
                tree = install_copy(root, os.path.join(work.tmp, "install"))
                out = os.path.join(tree, "src", "tarvelle", "data", "info_graph.json")
                subprocess.run([os.path.join(tree, "bin", "vorlane"), "--root", work.proj, "--out", out],
                               env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=args.timeout,
                               check=True)
            run = case.build(work)
            cmd = [os.path.join(tree, "bin", run.tool), *run.args]
            seconds, mb, status = timed(cmd, run.cwd, env, run.stdin, args.timeout)
            ok = status is not None and seconds <= case.seconds and mb <= case.megabytes
            if status is None:
                note = f"killed after {args.timeout:g} s"
            elif run.status is not None and status != run.status:
                ok, note = False, f"status {status}, expected {run.status}"
            else:
                note = f"<= {case.seconds:g} s, <= {case.megabytes:g} MB"
            missed += not ok
            print(f"{case.name:48} {seconds:8.2f} {mb:8.1f}  {'ok' if ok else 'MISSED'} ({note})", flush=True)
            if case.graph:
                shutil.rmtree(tree)
            else:
                # A builder's first run leaves its graph in the data folder: the next case
                # starts without one.
                data = os.path.join(bare, "src", "tarvelle", "data")
                shutil.rmtree(data)
                os.makedirs(data)
    finally:
        shutil.rmtree(tmp)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
