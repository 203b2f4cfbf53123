// The host's file calls over what only POSIX systems have: FIFOs, device nodes and
// sockets as outputs, file modes and owners, the file-size limit and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/fs.hpp"
#include "core/paths.hpp"
#include "tests/core/host_calls.hpp"

namespace {

namespace fs = core::fs;
using host_calls::HostCalls;
using host_calls::NUL_TAIL;

// The errno that read_whole raises for `path`, 0 for none.
int read_whole_error(const std::string& path) {
    try {
        fs::read_whole(path);
        return 0;
    } catch (const core::OsError& e) {
        EXPECT_EQ(e.filename, path);
        return e.err;
    }
}

// Only a regular file is read whole: a FIFO without a writer would wait for ever, so it
// is refused without being opened, as a directory is.
TEST_F(HostCalls, ReadWholeReadsOnlyARegularFile) {
    file("f.txt", "abc");
    link("f.txt", "to-f");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    link("fifo", "to-fifo");
    EXPECT_EQ(fs::read_whole(at("to-f")), "abc");
    for (const auto& [p, err] : std::vector<std::pair<std::string, int>>{{dir, EISDIR},
                                                                         {at("missing"), ENOENT},
                                                                         {at("f.txt") + NUL_TAIL, ENOENT},
                                                                         {at("fifo"), EINVAL},
                                                                         {at("to-fifo"), EINVAL}})
        EXPECT_EQ(read_whole_error(p), err) << p;
}

// What the entry at `path` is, links followed: the S_IFMT bits and the device number.
std::pair<mode_t, dev_t> kind_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_mode & S_IFMT, st.st_rdev};
}

// A device node at the output path (or at the end of a link) is written in place, never
// replaced by a regular file, and is not read as a file. The nodes are private ones in the scratch folder: the
// null and zero devices' numbers, which take any write.
TEST_F(HostCalls, ADeviceIsWrittenInPlaceAndNeverRead) {
    for (const auto& [name, minor] : std::vector<std::pair<std::string, unsigned>>{{"null", 3}, {"zero", 5}}) {
        if (mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    }
    link("zero", "to-zero");
    for (const char* rel : {"null", "to-zero"}) {
        fs::replace_text(at(rel), "{\n}");
        fs::replace_text(at(rel), std::string(1 << 20, 'x'));
    }
    EXPECT_EQ(kind_of(at("null")), std::make_pair(mode_t{S_IFCHR}, makedev(1, 3)));
    EXPECT_EQ(kind_of(at("zero")), std::make_pair(mode_t{S_IFCHR}, makedev(1, 5)));
    EXPECT_TRUE(fs::is_link(at("to-zero")));
    EXPECT_EQ(names().size(), 3u);  // no temporary file left beside them
    // The zero device's bytes never end.
    EXPECT_EQ(read_whole_error(at("to-zero")), EINVAL);
    std::string bytes;
    EXPECT_EQ(fs::disk().read_regular_file(at("zero"), bytes), EINVAL);
}

// A FIFO, directly or through a link, gets the whole content through its reader and
// stays a FIFO; a socket, which cannot be opened for writing, refuses and stays a
// socket.
TEST_F(HostCalls, ReplaceWritesIntoAFifoAndLeavesASocket) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    link(at("fifo"), "to-fifo");
    const std::string big(1 << 20, 'g');  // far beyond the pipe's buffer
    for (const char* rel : {"fifo", "to-fifo"}) {
        // A descriptor open for both ends holds the FIFO open, so the reader's open
        // never waits and its read ends only once that one closes after the write.
        const int hold = open(at("fifo").c_str(), O_RDWR);
        ASSERT_GE(hold, 0);
        std::string got;
        std::thread reader([&] {
            const int fd = open(at("fifo").c_str(), O_RDONLY);
            char buf[65536];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
            if (fd >= 0) close(fd);
        });
        EXPECT_NO_THROW(fs::replace_text(at(rel), big)) << rel;
        close(hold);
        reader.join();
        EXPECT_EQ(got.size(), big.size()) << rel;
        EXPECT_EQ(kind_of(at("fifo")).first, mode_t{S_IFIFO}) << rel;
    }
    EXPECT_TRUE(fs::is_link(at("to-fifo")));

    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = at("sock");
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    try {
        fs::replace_text(sock_path, "x");
        ADD_FAILURE() << "a socket was written";
    } catch (const core::OsError& e) {
        EXPECT_EQ(e.err, ENXIO);
    }
    close(sock);
    EXPECT_EQ(kind_of(sock_path).first, mode_t{S_IFSOCK});
    EXPECT_EQ(names().size(), 3u);
}

// Runs `write` under a file-size limit of `limit` bytes (SIGXFSZ ignored, as the host
// does) and returns the errno of the OsError it raised, 0 for none.
int errno_under_size_limit(rlim_t limit, const std::function<void()>& write) {
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return -1;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    int err = setrlimit(RLIMIT_FSIZE, &small) == 0 ? 0 : -1;
    if (err == 0) {
        try {
            write();
        } catch (const core::OsError& e) {
            err = e.err;
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    return err;
}

// A write that fails part-way (here: the file-size limit) leaves the previous content.
TEST_F(HostCalls, ReplaceFailingPartWayKeepsThePreviousFile) {
    fs::replace_text(at("graph.json"), "old");
    EXPECT_EQ(errno_under_size_limit(16, [&] { fs::replace_text(at("graph.json"), std::string(100, 'x')); }), EFBIG);
    EXPECT_EQ(read("graph.json"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"graph.json"});
}

// Files written in place together find the room for all of them before the first is
// cut: under a file-size limit that either one's new size passes, both are left byte
// for byte as they were (the first, grown while its room was reserved, cut back),
// the user's files and a command's own alike, and nothing else is made.
TEST_F(HostCalls, FilesWrittenInPlaceWithoutTheRoomForAllAreLeftAsTheyWere) {
    const std::string tree = at("tree");
    const std::string graph(3000, 'g'), index(1000, 'i');
    file("tree/g.json", graph);
    file("tree/i.json", index);
    for (const std::string& within : {std::string(), tree}) {
        for (const auto& [first, second] : {std::pair<std::size_t, std::size_t>{6000, 8193}, {8193, 10}}) {
            const int err = errno_under_size_limit(8192, [&] {
                fs::write_texts(
                    {{at("tree/g.json"), std::string(first, 'G')}, {at("tree/i.json"), std::string(second, 'I')}},
                    within);
            });
            EXPECT_EQ(err, EFBIG) << within << " " << first << " " << second;
            EXPECT_EQ(read("tree/g.json"), graph);
            EXPECT_EQ(read("tree/i.json"), index);
        }
    }
    EXPECT_EQ(kit::list_names(tree).size(), 2u);
    // Within the limit, both are written.
    EXPECT_EQ(errno_under_size_limit(8192,
                                     [&] {
                                         fs::write_texts({{at("tree/g.json"), std::string(6000, 'G')},
                                                          {at("tree/i.json"), std::string(8192, 'I')}},
                                                         tree);
                                     }),
              0);
    EXPECT_EQ(read("tree/g.json"), std::string(6000, 'G'));
    EXPECT_EQ(read("tree/i.json"), std::string(8192, 'I'));
}

// Rewriting an output keeps who may read it: the new file takes the old one's mode,
// and its owner where the process may set one (root may; others keep their own).
TEST_F(HostCalls, ReplaceKeepsTheModeAndOwnerOfTheFileItReplaces) {
    // The set-id and sticky bits too: kept, and set after the owner (a change of owner
    // would clear them).
    for (const mode_t mode : {0600, 0640, 0755, 0444, 04755, 02750, 01644}) {
        file("graph.json", "old");
        ASSERT_EQ(chmod(at("graph.json").c_str(), mode), 0);
        fs::replace_text(at("graph.json"), "new");
        struct stat st;
        ASSERT_EQ(stat(at("graph.json").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read("graph.json"), "new");
        ASSERT_EQ(chmod(at("graph.json").c_str(), 0644), 0);
    }
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(at("graph.json").c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(chmod(at("graph.json").c_str(), 04750), 0);
    fs::replace_text(at("graph.json"), "again");
    struct stat st;
    ASSERT_EQ(stat(at("graph.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, root ? 4321u : geteuid());
    EXPECT_EQ(st.st_gid, root ? 4322u : getegid());
    EXPECT_EQ(st.st_mode & 07777, 04750u);
    EXPECT_EQ(names(), std::vector<std::string>{"graph.json"});
}

// A chain of links at a path the user names is followed to its end, each link taken from
// its own folder: the file at the end is replaced and every link stays a link.
TEST_F(HostCalls, ReplaceFollowsAChainOfLinksToItsEnd) {
    file("data/graph.json", "old");
    ASSERT_EQ(chmod(at("data/graph.json").c_str(), 0640), 0);
    folder("links");
    link("../data/graph.json", "links/second");
    link("links/second", "first");
    fs::replace_text(at("first"), "new");
    EXPECT_EQ(read("data/graph.json"), "new");
    EXPECT_TRUE(fs::is_link(at("first")));
    EXPECT_TRUE(fs::is_link(at("links/second")));
    struct stat st;
    ASSERT_EQ(stat(at("data/graph.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names().size(), 3u);  // data, links, first: no temporary file anywhere
}

// A stop already requested leaves a FIFO at the output without a byte, as it leaves a
// regular file as it was; its reader (here one that never waits) finds nothing.
TEST_F(HostCalls, AStopAlreadyRequestedWritesNothingInPlace) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    file("graph.json", "old");
    const int reader = open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    core::StopFlag stop;
    stop.request();
    EXPECT_THROW(fs::replace_text(at("fifo"), "text", &stop), core::Stopped);
    EXPECT_THROW(fs::replace_texts({{at("graph.json"), "new"}, {at("fifo"), "text"}}, &stop), core::Stopped);
    char c;
    EXPECT_LE(::read(reader, &c, 1), 0);  // no byte: nothing there, whether a writer came or not
    close(reader);
    EXPECT_EQ(read("graph.json"), "old");
    EXPECT_EQ(names().size(), 2u);
}

// A stop requested while the new file is written ends the write at the next piece of a
// few megabytes, not at its end. A watcher requests it once the new file has its first
// bytes and follows the file's size until the call returns: it never grows by more than
// the piece under way when the stop came.
TEST_F(HostCalls, AStopEndsTheWriteBetweenPieces) {
    constexpr off_t kPiece = off_t{4} << 20;
    file("graph.json", "old");
    const std::string big(std::size_t{256} << 20, 'x');
    core::StopFlag stop;
    std::atomic<bool> done{false};
    off_t at_request = -1, largest = 0;
    std::thread watcher([&] {
        std::string tmp;
        while (!done.load()) {
            if (tmp.empty()) {
                for (const std::string& n : names())
                    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) tmp = at(n);
                continue;
            }
            struct stat st;
            if (stat(tmp.c_str(), &st) != 0) continue;
            if (at_request < 0 && st.st_size > 0) {
                stop.request();
                // Read after the request: at least what was written when it came.
                at_request = stat(tmp.c_str(), &st) == 0 ? st.st_size : big.size();
            }
            largest = std::max(largest, st.st_size);
        }
    });
    EXPECT_THROW(fs::replace_text(at("graph.json"), big, &stop), core::Stopped);
    done = true;
    watcher.join();
    ASSERT_GE(at_request, 0) << "the new file was never seen";
    EXPECT_LE(largest, at_request + kPiece);
    EXPECT_EQ(read("graph.json"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"graph.json"});
}

// A block device is never written, named or at the end of a link: a disk or a partition
// would be overwritten from its start. The node here names no device at all (major 0),
// so nothing could be written even if it were opened.
TEST_F(HostCalls, ABlockDeviceIsNeverWritten) {
    if (mknod(at("disk").c_str(), S_IFBLK | 0666, makedev(0, 1)) != 0)
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    link("disk", "to-disk");
    for (const char* rel : {"disk", "to-disk"}) {
        for (const auto& write : std::vector<std::function<void()>>{
                 [&] { fs::replace_text(at(rel), "x"); }, [&] { fs::write_text(at(rel), "x"); },
                 [&] {
                     fs::replace_texts({{at("graph.json"), "g"}, {at(rel), "x"}}, nullptr);
                 }}) {
            try {
                write();
                ADD_FAILURE() << rel << " was written";
            } catch (const core::UnsafeOutput& e) {
                EXPECT_EQ(e.err, EPERM);
                EXPECT_EQ(e.filename, at(rel));
                EXPECT_EQ(std::string(e.what()), "cannot write " + at(rel) + ": a block device is never written");
            }
        }
        // The file system itself refuses, should the name come to lead there after the
        // check.
        EXPECT_EQ(fs::disk().write_file(at(rel), "x"), EPERM) << rel;
        EXPECT_EQ(fs::disk().replace_file(at(rel), "x", nullptr), EPERM) << rel;
        // Refused before any file replaced with it is.
        std::size_t failed = 0;
        EXPECT_EQ(fs::disk().replace_files({{at("graph.json"), "g", {}}, {at(rel), "x", {}}}, nullptr, failed), EPERM);
        EXPECT_EQ(failed, 1u);
    }
    EXPECT_EQ(kind_of(at("disk")), std::make_pair(mode_t{S_IFBLK}, makedev(0, 1)));
    EXPECT_EQ(names().size(), 2u);  // graph.json never written either
}

// A command's own output (written `within` its tree) replaces whatever the tree put at
// its name: a link (to a file outside or inside the tree, to a FIFO, to nothing, to
// another link), a FIFO, a device; so does one written in place, which only a regular
// file is. What a link named stays as it was, and the new file takes nothing from it: it
// has the mode a plain create gives.
TEST_F(HostCalls, AnOwnOutputReplacesWhateverIsAtItsName) {
    file("outside.txt", "keep");
    ASSERT_EQ(chmod(at("outside.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    file("tree/src.py", "source");
    for (const bool in_place : {false, true}) {
        const std::string out = in_place ? "tree/in-place/" : "tree/replaced/";
        folder(out);
        link(at("outside.txt"), out + "to-outside");
        link("../src.py", out + "to-inside");
        link(at("missing/x"), out + "dangling");
        link(at("fifo"), out + "to-fifo");
        link("to-outside", out + "chain");
        ASSERT_EQ(mkfifo(at(out + "fifo").c_str(), 0600), 0);
        std::vector<std::string> names_at = {"to-outside", "to-inside", "dangling", "to-fifo", "chain", "fifo"};
        if (mknod(at(out + "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names_at.push_back("device");
        for (const std::string& name : names_at) {
            const std::string path = at(out + name);
            if (in_place)
                ASSERT_EQ(host_calls::write_own(path, "new " + name, at("tree")), 0) << name;
            else
                ASSERT_NO_THROW(fs::replace_text(path, "new " + name, nullptr, at("tree"))) << name;
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            EXPECT_EQ(read(out + name), "new " + name);
            EXPECT_EQ(kit::file_mode(path), *kit::plain_create_mode()) << name;
        }
        EXPECT_EQ(kit::list_names(at(out)).size(), names_at.size()) << out;
    }
    EXPECT_EQ(read("outside.txt"), "keep");
    EXPECT_EQ(kit::file_mode(at("outside.txt")), 0600u);
    EXPECT_EQ(read("tree/src.py"), "source");
    EXPECT_EQ(kind_of(at("fifo")).first, mode_t{S_IFIFO});
    EXPECT_FALSE(fs::exists(at("missing")));
    EXPECT_EQ(names().size(), 3u);  // outside.txt, fifo, tree
}

// A command's own output whose folder leads out of its tree is refused before anything
// is made or written, by the check and by the file system itself; folders on the way
// that stay in the tree are followed, the tree itself reached through a link or not.
TEST_F(HostCalls, AnOwnOutputStaysInItsTree) {
    folder("outside");
    folder("tree/sub");
    link(at("outside"), "tree/.nimbrel");
    link("..", "tree/up");
    link("loop", "tree/loop");
    link("sub", "tree/in");
    link("tree", "tree-link");
    const std::string tree = at("tree");
    file("outside/g.json", "kept");
    for (const std::string rel : {".nimbrel/g.json", "up/g.json", "in/../up/g.json", ".nimbrel/deep/er/g.json"}) {
        const std::string path = at("tree/" + rel);
        for (const bool in_place : {false, true}) {
            try {
                if (in_place)
                    fs::write_text(path, "x", tree);
                else
                    fs::replace_text(path, "x", nullptr, tree);
                ADD_FAILURE() << rel << " was written";
            } catch (const core::UnsafeOutput& e) {
                EXPECT_EQ(e.err, EPERM) << rel;
                EXPECT_EQ(e.filename, path);
                EXPECT_EQ(std::string(e.what()).rfind("cannot write " + path + ": its folder leads outside " + tree, 0),
                          0u)
                    << e.what();
            }
        }
        // The folders are checked before the first is made.
        EXPECT_THROW(fs::make_dirs(core::paths::parent(path), tree), core::UnsafeOutput) << rel;
    }
    for (const std::string rel : {".nimbrel/g.json", "up/g.json", ".nimbrel/new.json"}) {
        EXPECT_EQ(fs::disk().replace_file(at("tree/" + rel), "x", nullptr, tree), EPERM) << rel;
        EXPECT_EQ(host_calls::write_own(at("tree/" + rel), "x", tree), EPERM) << rel;
    }
    EXPECT_THROW(fs::check_output(at("tree/loop/g.json"), tree), core::UnsafeOutput);
    EXPECT_EQ(read("outside/g.json"), "kept");
    EXPECT_EQ(kit::list_names(at("outside")).size(), 1u);
    EXPECT_FALSE(fs::exists(at("g.json")));

    fs::make_dirs(at("tree/in/new"), tree);
    fs::replace_text(at("tree/in/new/g.json"), "in", nullptr, tree);
    EXPECT_EQ(read("tree/sub/new/g.json"), "in");
    fs::replace_text(at("tree-link/in/g.json"), "through", nullptr, at("tree-link"));
    EXPECT_EQ(read("tree/sub/g.json"), "through");
    EXPECT_EQ(fs::disk().replace_file(at("tree/in/g.json"), "again", nullptr, tree), 0);
    EXPECT_EQ(read("tree/sub/g.json"), "again");
}

// A process ended by SIGINT, SIGTERM or SIGHUP while it replaces a file leaves the old
// or the new file and no temporary one. The child replaces the file over and over, so
// almost every kill lands while a temporary file exists.
TEST_F(HostCalls, AKillDuringReplaceLeavesNoTemporaryFile) {
    const std::string big(4 << 20, 'x');
    fs::replace_text(at("graph.json"), big);
    int kills = 0;
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        for (int round = 0; round < 4; ++round) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                try {
                    for (;;) fs::replace_text(at("graph.json"), big);
                } catch (...) {
                }
                _exit(3);
            }
            usleep(static_cast<useconds_t>(2000 + 7000 * round));
            ASSERT_EQ(kill(child, sig), 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
            ++kills;
            EXPECT_EQ(names(), std::vector<std::string>{"graph.json"}) << "signal " << sig << ", round " << round;
            EXPECT_EQ(read("graph.json").size(), big.size());
        }
    }
    EXPECT_EQ(kills, 12);
}

// An append cut short leaves a line without its line feed; the next one starts anew
// instead of joining it, so the next line is whole.
TEST_F(HostCalls, AppendAfterOneCutShortStartsItsOwnLine) {
    fs::append_lines(at("log.jsonl"), "{\"a\": 1}\n");
    EXPECT_EQ(errno_under_size_limit(14, [&] { fs::append_lines(at("log.jsonl"), "{\"b\": 2}\n"); }), EFBIG);
    EXPECT_EQ(read("log.jsonl"), "{\"a\": 1}\n{\"b\":");
    fs::append_lines(at("log.jsonl"), "{\"c\": 3}\n");
    EXPECT_EQ(read("log.jsonl"), "{\"a\": 1}\n{\"b\":\n{\"c\": 3}\n");
    file("empty.jsonl", "");
    fs::append_lines(at("empty.jsonl"), "x\n");
    EXPECT_EQ(read("empty.jsonl"), "x\n");
}

TEST_F(HostCalls, ExecutableAsTheProcessMayRunIt) {
    file("run.sh", "#!/bin/sh\n");
    file("plain.txt");
    ASSERT_EQ(chmod(at("run.sh").c_str(), 0755), 0);
    EXPECT_TRUE(fs::disk().executable(at("run.sh")));
    EXPECT_FALSE(fs::disk().executable(at("plain.txt")));
    EXPECT_FALSE(fs::disk().executable(at("missing")));
    EXPECT_FALSE(fs::disk().executable(at("run.sh") + NUL_TAIL));
}

}  // namespace
