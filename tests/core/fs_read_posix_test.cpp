// The bounded read over what only POSIX systems have: FIFOs, and the files of /proc,
// whose size says 0 whatever they hold. Each read runs in a child process that is
// killed past a deadline, so that a read that waits or never ends fails the test
// instead of holding up the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/fs.hpp"
#include "tests/core/host_calls.hpp"

namespace {

namespace fs = core::fs;
using host_calls::HostCalls;

constexpr int kTimedOut = -1;

// What `read` returns (an errno, 0 to 254) in a child process, or kTimedOut when the
// child has not ended within ten seconds (it is killed then).
int in_time(const std::function<int()>& read) {
    const pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) _exit(read() & 0xff);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

int read_error(const std::string& path, std::size_t most = fs::FileSystem::kNoBound) {
    return in_time([&] {
        std::string out;
        return fs::disk().read_regular_file(path, out, most);
    });
}

int map_error(const std::string& path) {
    return in_time([&] {
        fs::FileBytes out;
        return fs::disk().map_file(path, out);
    });
}

// A FIFO with no writer, directly or through a link, is refused at once by both reads:
// waiting for a writer would hold a command up for ever.
TEST_F(HostCalls, AFifoIsRefusedAtOnceByBothReads) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    link("fifo", "to-fifo");
    for (const char* rel : {"fifo", "to-fifo"}) {
        EXPECT_EQ(read_error(at(rel)), EINVAL) << rel;
        EXPECT_EQ(map_error(at(rel)), EINVAL) << rel;
    }
}

// The files of /proc say 0 for their size. A short one (a process's status) is read to
// its end; one whose bytes never end (the page map) stops at the bound, the source
// limit or the ceiling, with EFBIG, after a read of pages only (it refuses others).
TEST_F(HostCalls, AFileWithoutASizeIsReadToItsEndWithinTheBound) {
    fs::Status st = fs::disk().stat("/proc/self/pagemap");
    if (!st.is_file() || st.size != 0) GTEST_SKIP() << "no /proc page map here";
    link("/proc/self/pagemap", "pagemap");
    link("/proc/self/status", "status");

    EXPECT_EQ(read_error(at("pagemap"), 300000), EFBIG);
    EXPECT_EQ(read_error(at("pagemap")), EFBIG);
    EXPECT_EQ(map_error(at("pagemap")), EFBIG);

    std::string text;
    ASSERT_EQ(fs::disk().read_regular_file(at("status"), text, 300000), 0);
    EXPECT_EQ(text.rfind("Name:", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.back(), '\n');
    // The same text with a bound below its length is over it.
    EXPECT_EQ(read_error(at("status"), 10), EFBIG);
    fs::FileBytes mapped;
    ASSERT_EQ(fs::disk().map_file(at("status"), mapped), 0);
    EXPECT_EQ(mapped.bytes().substr(0, 5), "Name:");
}

// A large file is read in pieces at once, whole and in order.
TEST_F(HostCalls, ALargeFileIsReadWholeThroughItsPieces) {
    std::string data(70 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    ASSERT_TRUE(kit::write_file(at("large.txt"), data));
    fs::FileBytes bytes;
    ASSERT_EQ(fs::disk().map_file(at("large.txt"), bytes), 0);
    EXPECT_TRUE(bytes.bytes() == data);
}

}  // namespace
