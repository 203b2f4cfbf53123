"""Where the commands write. The files a command names itself under its tree (vorlane_ast's
and audit's .nimbrel files, vorlane's default nimbrel-dashboard/data pair) stay inside that
tree, whatever links the tree holds; a path the user names is followed; a block device is
never written. Every tree here is a private one in a temporary folder, HOME a folder of its
own beside it, and every command runs with a time limit: a FIFO must never make one wait."""
import hashlib
import json
import os
import pathlib
import resource
import shutil
import stat
import subprocess
import tempfile
import unittest

from tests.host.support import BIN, run_command, write_many_modules

BASHRC = "# the user's own shell start-up\nexport PATH\n"
GRAPH = {
    "nodes": [{"id": "a.py", "kind": "file", "path": "a.py"}],
    "edges": [],
}


class Tree(unittest.TestCase):
    """A project `proj` with one source file, and a fake HOME beside it holding a
    .bashrc and an empty folder `elsewhere`."""

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = pathlib.Path(os.path.realpath(tmp.name))
        self.home = self.tmp / "home"
        self.elsewhere = self.home / "elsewhere"
        self.elsewhere.mkdir(parents=True)
        self.bashrc = self.home / ".bashrc"
        self.bashrc.write_text(BASHRC)
        self.bashrc.chmod(0o600)
        self.proj = self.tmp / "proj"
        self.proj.mkdir()
        (self.proj / "a.py").write_text("# TODO: $(touch pwned)\ndef f():\n    return 1\n")
        self.env = dict(os.environ, HOME=str(self.home))

    def run_in_proj(self, name, *args):
        return run_command(name, *args, cwd=self.proj, env=self.env, timeout=120)

    def home_untouched(self):
        self.assertEqual(self.bashrc.read_text(), BASHRC)
        self.assertEqual(stat.S_IMODE(self.bashrc.stat().st_mode), 0o600)
        self.assertEqual(os.listdir(self.elsewhere), [])

    def regular(self, path):
        st = os.lstat(path)
        self.assertTrue(stat.S_ISREG(st.st_mode), f"{path} is not a regular file")
        return pathlib.Path(path).read_text()

    def refused(self, r, path):
        """The run ended with one line naming `path` on standard error and status 1."""
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        self.assertTrue(r.stderr.startswith(f"Error: cannot write {path}: "), r.stderr)
        self.assertNotIn("Traceback", r.stderr)


class LinkAtTheFileTest(Tree):
    """A link the tree placed at an output file is replaced by the new file; what it named
    stays as it was."""

    def test_vorlane_ast(self):
        data = self.proj / ".nimbrel"
        data.mkdir()
        (data / "info_graph.json").symlink_to(self.bashrc)
        (data / "symbol_index.json").symlink_to(self.proj / "a.py")  # inside the tree: replaced all the same
        os.mkfifo(self.home / "fifo")
        (data / "info_graph_regex.json").symlink_to(self.home / "fifo")
        for args in ((), ("--compare",)):
            r = self.run_in_proj("vorlane_ast", "--root", ".", *args)
            self.assertEqual(r.returncode, 0, r.stderr)
        graph = json.loads(self.regular(data / "info_graph.json"))
        self.assertIn("a.py", [n["id"] for n in graph["nodes"]])
        json.loads(self.regular(data / "symbol_index.json"))
        json.loads(self.regular(data / "info_graph_regex.json"))
        self.home_untouched()
        self.assertTrue(stat.S_ISFIFO(os.stat(self.home / "fifo").st_mode))
        self.assertTrue((self.proj / "a.py").read_text().startswith("# TODO"))
        self.assertEqual(sorted(os.listdir(data)), ["info_graph.json", "info_graph_regex.json", "symbol_index.json"])

    def test_audit(self):
        data = self.proj / ".nimbrel"
        data.mkdir()
        (data / "info_graph.json").write_text(json.dumps(GRAPH))
        keys = self.home / ".ssh" / "authorized_keys"
        keys.parent.mkdir()
        keys.write_text("ssh-ed25519 AAAA user\n")
        (data / "AUDIT_CONTEXT.md").symlink_to(keys)
        (data / "audit_report.json").symlink_to(self.bashrc)
        r = self.run_in_proj("audit", "--root", ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(self.regular(data / "AUDIT_CONTEXT.md").startswith("# Audit Context"))
        json.loads(self.regular(data / "audit_report.json"))
        self.assertEqual(keys.read_text(), "ssh-ed25519 AAAA user\n")
        self.home_untouched()

    def test_vorlane(self):
        data = self.proj / "nimbrel-dashboard" / "data"
        data.mkdir(parents=True)
        (data / "info_graph.json").symlink_to(self.bashrc)
        (data / "symbol_index.json").symlink_to("../../a.py")
        r = self.run_in_proj("vorlane", "--root", ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        graph = json.loads(self.regular(data / "info_graph.json"))
        # The file the index link named is still part of the project, and as it was.
        self.assertIn("a.py", [n["id"] for n in graph["nodes"]])
        json.loads(self.regular(data / "symbol_index.json"))
        self.assertTrue((self.proj / "a.py").read_text().startswith("# TODO"))
        self.home_untouched()

    def test_a_fifo_at_the_file_is_replaced_without_waiting(self):
        data = self.proj / ".nimbrel"
        data.mkdir()
        os.mkfifo(data / "info_graph.json")
        (data / "info_graph.json").chmod(0o640)
        r = self.run_in_proj("vorlane_ast", "--root", ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        json.loads(self.regular(data / "info_graph.json"))


class WrittenInPlaceTest(Tree):
    """vorlane's default pair is written in place where a regular file stands: the file
    keeps its other names (a hard link in a folder that serves it, a file mounted over
    it, as a container's volume is) and its place in a folder where the user may write
    the files but make no new one."""

    def hard_link(self, data):
        served = self.tmp / "served"
        served.mkdir()
        os.link(data / "info_graph.json", served / "info_graph.json")
        return [], [served / "info_graph.json"]

    def folder_without_create(self, data):
        for name in ("info_graph.json", "symbol_index.json"):
            (data / name).chmod(0o666)
        data.chmod(0o555)
        self.addCleanup(data.chmod, 0o755)
        if os.geteuid() != 0:
            return [], []
        # Root keeps its user but runs with no capability, as any other user does: the
        # folder's owner may not write in it either. (Another user could not reach an
        # interpreter that lives in root's home.)
        setpriv = shutil.which("setpriv")
        if not setpriv:
            self.skipTest("setpriv is not installed")
        wrapper = [setpriv, "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all", "--"]
        r = subprocess.run([*wrapper, "true"], capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest(f"the capabilities may not be dropped here: {r.stderr.strip()}")
        return wrapper, []

    def bind_mount(self, data):
        volume = self.tmp / "volume.json"
        volume.write_text("{}")
        target = str(data / "info_graph.json")
        r = subprocess.run(["mount", "--bind", str(volume), target], capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest(f"no file may be mounted here: {r.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", target], capture_output=True)
        return [], [volume]

    def test_the_files_there_get_the_new_content(self):
        for case in (self.hard_link, self.folder_without_create, self.bind_mount):
            with self.subTest(case.__name__):
                self.proj = self.tmp / case.__name__
                data = self.proj / "nimbrel-dashboard" / "data"
                data.mkdir(parents=True)
                (self.proj / "a.py").write_text("def f():\n    return 1\n")
                (data / "info_graph.json").write_text(json.dumps(GRAPH))
                (data / "symbol_index.json").write_text("{}")
                wrapper, other_names = case(data)
                before = os.stat(data / "info_graph.json").st_ino
                r = subprocess.run([*wrapper, os.path.join(BIN, "vorlane"), "--root", "."], cwd=self.proj,
                                   env=self.env, capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stderr)
                graph = self.regular(data / "info_graph.json")
                self.assertIn("f", [n.get("name") for n in json.loads(graph)["nodes"]])
                for other in other_names:
                    self.assertEqual(other.read_text(), graph)
                self.assertEqual(os.stat(data / "info_graph.json").st_ino, before)
                self.assertIn("a.py::f", json.loads(self.regular(data / "symbol_index.json")))
                self.assertEqual(sorted(os.listdir(data)), ["info_graph.json", "symbol_index.json"])


class NoRoomForThePairTest(Tree):
    """A write of vorlane's pair that cannot get its space (a file-size limit, a full
    disk) fails with the error named and leaves both files byte for byte as they were,
    the same files; a run once there is room writes the pair as usual, in the same files."""

    NAMES = ("info_graph.json", "symbol_index.json")

    def add_files(self, folder, dirs):
        """`dirs` folders of 10 modules under `folder` of the tree."""
        (self.proj / folder).mkdir()
        write_many_modules(self.proj / folder, dirs=dirs, files=10)

    def pair(self):
        """Each file's size, digest and inode."""
        return {n: (*self.digest((self.data / n).read_bytes()), os.stat(self.data / n).st_ino) for n in self.NAMES}

    @staticmethod
    def digest(data):
        return len(data), hashlib.sha256(data).hexdigest()

    def vorlane(self, file_size_limit=None):
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, resource.RLIM_INFINITY))
        return subprocess.run([os.path.join(BIN, "vorlane"), "--root", "."], cwd=self.proj, env=self.env,
                              capture_output=True, text=True, timeout=120,
                              preexec_fn=limited if file_size_limit is not None else None)

    def new_pair(self):
        """The pair a run on the tree as it stands writes, made beside the tree."""
        out = self.tmp / "measured" / self.proj.name
        out.mkdir(parents=True)
        r = self.run_in_proj("vorlane", "--root", ".", "--out", str(out / "info_graph.json"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return {n: self.digest((out / n).read_bytes()) for n in self.NAMES}

    def start(self, name, mount=None):
        """A tree of 60 modules with its pair written (on `mount`, when given, mounted
        over the pair's folder first), then 30 more; the pair the next run writes."""
        self.proj = self.tmp / name
        self.data = self.proj / "nimbrel-dashboard" / "data"
        self.data.mkdir(parents=True)
        if mount:
            mount(self.data)
        self.add_files("first", 6)
        r = self.vorlane()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.add_files("more", 3)
        return self.new_pair()

    def fails_leaving_the_pair(self, r, errno_text, name):
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(r.stderr.rstrip("\n").endswith(f"{errno_text}: 'nimbrel-dashboard/data/{name}'"), r.stderr)

    def test_a_file_size_limit(self):
        for short_by in ("half the growth", 3):
            with self.subTest(short_by=short_by):
                new = self.start(f"limit-{short_by}")
                before = self.pair()
                old_size, new_size = before["info_graph.json"][0], new["info_graph.json"][0]
                self.assertGreater(new_size, old_size)
                limit = new_size - (short_by if short_by == 3 else (new_size - old_size) // 2)
                self.fails_leaving_the_pair(self.vorlane(limit), "[Errno 27] File too large", "info_graph.json")
                self.assertEqual(self.pair(), before)
                r = self.vorlane()
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.pair(), {n: (*new[n], before[n][2]) for n in self.NAMES})

    def test_a_disk_with_room_for_the_graph_but_not_the_index(self):
        pages = lambda size: (size + 4095) // 4096

        def tmpfs(size):
            def mount(folder):
                r = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)],
                                   capture_output=True, text=True)
                if r.returncode != 0:
                    self.skipTest(f"no file system may be mounted here: {r.stderr.strip()}")
                self.addCleanup(subprocess.run, ["umount", str(folder)], capture_output=True)
            return mount

        # The sizes, from a tree on the ordinary disk whose name is as long: the old
        # pair and the new one.
        new = self.start("tree-a")
        old = self.pair()
        graph = pages(new["info_graph.json"][0])
        old_index, new_index = pages(old["symbol_index.json"][0]), pages(new["symbol_index.json"][0])
        self.assertGreaterEqual(new_index - old_index, 2)
        # Room for the new graph and the old index, and half the index's growth.
        size = (graph + old_index + (new_index - old_index) // 2) * 4096
        new = self.start("tree-b", tmpfs(size))
        before = self.pair()
        self.assertEqual({n: v[0] for n, v in before.items()}, {n: v[0] for n, v in old.items()})
        self.fails_leaving_the_pair(self.vorlane(), "[Errno 28] No space left on device", "symbol_index.json")
        self.assertEqual(self.pair(), before)
        r = subprocess.run(["mount", "-o", f"remount,size={2 * size}", str(self.data)], capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.vorlane()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.pair(), {n: (*new[n], before[n][2]) for n in self.NAMES})


class FolderLeadingOutTest(Tree):
    """A folder on the way that the tree linked out of it ends the command before anything
    is made or written: one line naming the path, status 1."""

    def test_vorlane_ast_and_audit(self):
        (self.proj / ".nimbrel").symlink_to(self.elsewhere)
        r = self.run_in_proj("vorlane_ast", "--root", ".")
        self.refused(r, ".nimbrel/info_graph.json")
        self.assertEqual(r.stdout, "")
        r = self.run_in_proj("vorlane_ast", "--root", ".", "--compare")
        self.refused(r, ".nimbrel/info_graph.json")
        # The audit's graph is there, where the link leads: it is not even read.
        (self.elsewhere / "info_graph.json").write_text(json.dumps(GRAPH))
        r = self.run_in_proj("audit", "--root", ".")
        self.refused(r, str(self.proj / ".nimbrel" / "audit_report.json"))
        self.assertEqual(os.listdir(self.elsewhere), ["info_graph.json"])
        (self.elsewhere / "info_graph.json").unlink()
        self.home_untouched()

    def test_no_folder_is_made_through_the_link(self):
        (self.proj / "nimbrel-dashboard").symlink_to(self.elsewhere)
        r = self.run_in_proj("vorlane", "--root", ".")
        self.refused(r, "nimbrel-dashboard/data/info_graph.json")
        self.home_untouched()
        # A link further down, to a folder that is missing, is refused as well.
        os.unlink(self.proj / "nimbrel-dashboard")
        (self.proj / "nimbrel-dashboard").mkdir()
        (self.proj / "nimbrel-dashboard" / "data").symlink_to(self.elsewhere / "missing")
        r = self.run_in_proj("vorlane", "--root", ".")
        self.refused(r, "nimbrel-dashboard/data/info_graph.json")
        self.home_untouched()

    def test_a_folder_linked_inside_the_tree_is_followed(self):
        (self.proj / "kept").mkdir()
        (self.proj / ".nimbrel").symlink_to("kept")
        r = self.run_in_proj("vorlane_ast", "--root", ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.proj / "kept")), ["info_graph.json", "symbol_index.json"])


class UserPathTest(Tree):
    """A path the user names with --out is followed where it leads."""

    def test_a_link_named_by_the_user_is_followed(self):
        target = self.tmp / "target.json"
        (self.proj / "g.json").symlink_to(target)
        r = self.run_in_proj("vorlane_ast", "--root", ".", "--out", "g.json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(self.proj / "g.json"))
        json.loads(target.read_text())
        # Named explicitly, the default text is the user's path too.
        (self.proj / ".nimbrel").symlink_to(self.elsewhere)
        r = self.run_in_proj("vorlane_ast", "--root", ".", "--out", ".nimbrel/info_graph.json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.elsewhere)), ["info_graph.json", "symbol_index.json"])


class BlockDeviceTest(Tree):
    """A block device is never written, even when the user names it: a loop device over a
    private file stands for a disk."""

    def setUp(self):
        super().setUp()
        if not shutil.which("losetup"):
            self.skipTest("losetup is not installed")
        self.disk = self.tmp / "disk.img"
        self.disk.write_bytes(b"\0" * (1 << 20))
        r = subprocess.run(["losetup", "-f", "--show", str(self.disk)], capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest(f"no loop device may be set up here: {r.stderr.strip()}")
        self.device = r.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", self.device], capture_output=True)

    def test_every_command_refuses_it(self):
        os.symlink(self.device, self.proj / "to-disk")
        cases = [("vorlane_ast", "--root", ".", "--out", self.device),
                 ("vorlane_ast", "--root", ".", "--out", "to-disk"),
                 ("vorlane_ast", "--root", ".", "--compare", "--out", self.device),
                 ("vorlane", "--root", ".", "--out", self.device),
                 ("kestil", "scan", "--root", ".", "--out", self.device)]
        for args in cases:
            with self.subTest(args=args):
                r = self.run_in_proj(*args)
                self.refused(r, args[-1])
        (self.proj / ".nimbrel").mkdir()
        (self.proj / ".nimbrel" / "info_graph.json").write_text(json.dumps(GRAPH))
        r = self.run_in_proj("audit", "--root", ".", "--out", self.device)
        self.refused(r, self.device)
        self.assertEqual(self.disk.read_bytes(), b"\0" * (1 << 20))
        self.assertTrue(stat.S_ISBLK(os.stat(self.device).st_mode))


if __name__ == "__main__":
    unittest.main()
