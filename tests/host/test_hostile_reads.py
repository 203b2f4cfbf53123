"""Inputs that a project's committed links point at a FIFO, a device or a file of /proc
whose bytes never end: every command reads only a regular file, within a bound, and
takes anything else for unreadable at once. Each run has a deadline, so that a read
that waits or never ends fails its test instead of holding the suite up. The FIFOs are
private ones in a temporary folder; /dev/zero and /proc/self/pagemap are only read."""
import json
import os
import shutil
import subprocess
import tempfile
import textwrap
import time
import unittest

from tests.host import support

DEADLINE = 60  # seconds: far above a run's time on a loaded machine

SOURCES = {
    "billing/invoice.py": '''\
        """Invoice totals."""
        import decimal


        def invoice_total(lines):
            total = decimal.Decimal(0)
            for line in lines:
                total += line.amount
            return total
        ''',
    "auth/login.py": '''\
        def login(user, password):
            # TODO: rate limit
            return check(user, password)


        def check(user, password):
            return True
        ''',
}

PAGEMAP = "/proc/self/pagemap"


def endless_proc_file():
    """Skips the test where /proc has no page map of size 0 to link to."""
    try:
        st = os.stat(PAGEMAP)
    except OSError:
        raise unittest.SkipTest("no /proc page map here")
    if st.st_size != 0:
        raise unittest.SkipTest("the /proc page map has a size here")


class Case(unittest.TestCase):
    """A temporary folder with HOME in it, a copy of the install tree (its data folder
    empty) and a project of a few sources."""

    def setUp(self):
        self.tmp = os.path.realpath(tempfile.mkdtemp(prefix="hostile_reads_"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.tree = os.path.join(self.tmp, "install")
        data = os.path.join(support.ROOT, "src", "tarvelle", "data")
        shutil.copytree(support.ROOT, self.tree, symlinks=True, copy_function=os.link,
                        ignore=lambda d, names: names if os.path.samefile(d, data) else [])
        os.makedirs(os.path.join(self.tree, "src", "tarvelle", "data"), exist_ok=True)
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("KESTIL_", "NIMBREL_", "VORLANE_")) and k not in ("CLAUDECODE",)}
        self.env["HOME"] = home
        self.proj = os.path.join(self.tmp, "proj")
        for rel, text in SOURCES.items():
            self.write(rel, textwrap.dedent(text))
        os.makedirs(self.at(".nimbrel"))

    def at(self, rel):
        return os.path.join(self.proj, rel)

    def write(self, rel, text):
        os.makedirs(os.path.dirname(self.at(rel)), exist_ok=True)
        with open(self.at(rel), "w", encoding="utf-8") as f:
            f.write(text)

    def fifo(self):
        """A private FIFO outside the project, which nothing ever writes."""
        path = os.path.join(self.tmp, "fifo")
        if not os.path.exists(path):
            os.mkfifo(path)
        return path

    def link(self, target, rel):
        if os.path.lexists(self.at(rel)):
            os.remove(self.at(rel))
        os.makedirs(os.path.dirname(self.at(rel)), exist_ok=True)
        os.symlink(target, self.at(rel))

    def run_tool(self, name, *args, input=None, stdin=None, cwd=None):
        """The tool of the install copy, run with a deadline: (status, stdout, stderr)."""
        p = subprocess.run([os.path.join(self.tree, "bin", name), *args], input=input, stdin=stdin,
                           cwd=cwd or self.proj, env=self.env, capture_output=True, timeout=DEADLINE)
        return p.returncode, p.stdout, p.stderr

    def scan(self):
        """The install's graph of the project, as the packer and the launcher read it."""
        out = os.path.join(self.tree, "src", "tarvelle", "data", "info_graph.json")
        status, _, err = self.run_tool("vorlane", "--root", self.proj, "--out", out)
        self.assertEqual(status, 0, err)


class Guard(Case):
    """A chat action graph that cannot be read allows the call, at once."""

    def test_a_chat_action_graph_that_is_no_regular_file_allows(self):
        now = int(time.time())
        edits = [{"kind": "register_edit", "ts": now, "payload": {"file": "billing/invoice.py"}}] * 2
        self.write(".nimbrel/actions.json", json.dumps({"actions": edits}))
        event = json.dumps({"tool_name": "Bash", "tool_input": {"command": "rm -rf billing/invoice.py"}}).encode()
        # A link to the regular file blocks the call: the guard reads through links.
        self.link("actions.json", ".nimbrel/chat_action_graph.json")
        self.assertEqual(self.run_tool("halberk", input=event)[0], 2)
        for target in (self.fifo(), "/dev/zero", "/proc/self/fd/1", "/proc/self/fd/0", PAGEMAP):
            with self.subTest(target=target):
                self.link(target, ".nimbrel/chat_action_graph.json")
                self.assertEqual(self.run_tool("halberk", input=event), (0, b"", b""))


class Packer(Case):
    """Summaries and excerpts that cannot be read are no summaries and no excerpts."""

    COMMANDS = (("bundrel", "invoice total"), ("wendle-claude", "--dry-run", "invoice total", "-r"))

    def pack(self, command):
        status, out, err = self.run_tool(*command, self.proj)
        self.assertEqual((status, err), (0, b""), command)
        return out

    def test_summaries_linked_to_a_fifo_or_a_device_are_none(self):
        self.scan()
        for command in self.COMMANDS:
            without = self.pack(command)
            summary = {"billing/invoice.py": {"description": "Sums an invoice's lines."}}
            self.write(".nimbrel/summaries.json", json.dumps(summary))
            self.link("summaries.json", ".nimbrel/structured_summaries.json")
            self.assertIn(b"Sums an invoice's lines.", self.pack(command), command)
            for target in (self.fifo(), "/dev/zero", "/proc/self/fd/0", PAGEMAP):
                with self.subTest(command=command[0], target=target):
                    self.link(target, ".nimbrel/structured_summaries.json")
                    self.assertEqual(self.pack(command), without)
            os.remove(self.at(".nimbrel/structured_summaries.json"))

    def test_a_source_linked_to_a_waiting_stream_has_no_excerpt(self):
        self.scan()
        source = self.at("billing/invoice.py")
        with open(source, encoding="utf-8") as f:
            text = f.read()
        os.remove(source)
        missing = self.pack(self.COMMANDS[0])
        self.write("billing/invoice.py", text)
        self.assertNotEqual(self.pack(self.COMMANDS[0]), missing)
        # Standard input a pipe whose writer stays open: a read of it would wait for ever.
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, write_end)
        self.addCleanup(os.close, read_end)
        for target in ("/dev/stdin", self.fifo()):
            with self.subTest(target=target):
                self.link(target, "billing/invoice.py")
                status, out, err = self.run_tool(self.COMMANDS[0][0], *self.COMMANDS[0][1:], self.proj,
                                                 stdin=read_end)
                self.assertEqual((status, out, err), (0, missing, b""))


class Auditor(Case):
    """An audit graph or a source that cannot be read is as a missing one."""

    def audit(self):
        return self.run_tool("audit", "--root", self.proj, "--json")

    def test_a_graph_that_is_no_regular_file_is_no_graph(self):
        # What cannot be read is read as an empty document.
        self.write(".nimbrel/empty.json", "{}")
        self.link("empty.json", ".nimbrel/info_graph.json")
        none = self.audit()
        for target in (self.fifo(), "/dev/zero", PAGEMAP):
            with self.subTest(target=target):
                self.link(target, ".nimbrel/info_graph.json")
                self.assertEqual(self.audit(), none)

    def test_a_source_that_is_no_regular_file_reads_as_empty(self):
        status, _, err = self.run_tool("vorlane", "--root", self.proj, "--out", self.at(".nimbrel/info_graph.json"))
        self.assertEqual(status, 0, err)
        self.write("auth/login.py", "")
        empty = self.audit()
        self.assertEqual(empty[0], 0, empty[2])
        for target in (self.fifo(), "/dev/zero", PAGEMAP):
            with self.subTest(target=target):
                self.link(target, "auth/login.py")
                self.assertEqual(self.audit(), empty)


class Builders(Case):
    """A source that is no regular file, or whose bytes never end, is skipped; the rest
    of the graph is what it is without it."""

    COMMANDS = (("vorlane",), ("vorlane_ast",), ("kestil", "scan"))

    def graph(self, command, name):
        out = os.path.join(self.tmp, name)
        status, _, err = self.run_tool(*command, "--root", self.proj, "--out", out)
        self.assertEqual(status, 0, err)
        with open(out, encoding="utf-8") as f:
            return f.read()

    def test_endless_and_device_sources_are_skipped(self):
        endless_proc_file()
        for i, command in enumerate(self.COMMANDS):
            with self.subTest(command=command):
                plain = self.graph(command, f"plain{i}.json")
                self.link(PAGEMAP, "auth/pagemap.py")
                self.link("/dev/zero", "auth/zero.py")
                self.link(self.fifo(), "auth/fifo.py")
                self.assertEqual(self.graph(command, f"hostile{i}.json"), plain)
                for rel in ("auth/pagemap.py", "auth/zero.py", "auth/fifo.py"):
                    os.remove(self.at(rel))

    def test_a_short_proc_file_is_read_as_a_source(self):
        # /proc's files say 0 for their size; a short one is read to its end as the
        # interpreter reads it.
        self.link("/proc/self/status", "auth/status.md")
        nodes = json.loads(self.graph(("vorlane",), "status.json"))["nodes"]
        node = [n for n in nodes if n["id"].endswith("/status")]
        self.assertEqual(len(node), 1, [n["id"] for n in nodes])
        self.assertTrue(node[0]["content"].startswith("Name:"), node[0]["content"][:40])


if __name__ == "__main__":
    unittest.main()
