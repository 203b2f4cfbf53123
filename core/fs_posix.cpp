// The POSIX file system: the one place of the libraries that calls the platform.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "core/fs.hpp"
#include "core/parallel.hpp"
#include "core/paths.hpp"

namespace core::fs {

namespace {

using paths::fs_decode;

// The platform's bytes of a path. A NUL inside would make the call see a shorter name,
// so such a path is handed over empty and names nothing (ENOENT).
std::string fs_encode(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::string();
    return paths::fs_encode(path);
}

Status status_of(const struct stat& st) {
    Status s;
    if (S_ISREG(st.st_mode))
        s.type = Type::File;
    else if (S_ISDIR(st.st_mode))
        s.type = Type::Directory;
    else if (S_ISLNK(st.st_mode))
        s.type = Type::Link;
    else
        s.type = Type::Other;
    s.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.block_device = S_ISBLK(st.st_mode);
    return s;
}

Status failed(int err) {
    Status s;
    s.err = err;
    return s;
}

Type entry_type(unsigned char d_type) {
    switch (d_type) {
        case DT_REG:
            return Type::File;
        case DT_DIR:
            return Type::Directory;
        case DT_LNK:
            return Type::Link;
        case DT_UNKNOWN:
            return Type::Unknown;
        default:
            return Type::Other;
    }
}

// Writes all of `data` to `fd`; 0 or the errno. With `stop`, the data goes in pieces
// of a few megabytes, a stop request looked for before each (ECANCELED).
int write_all(int fd, std::string_view data, const StopFlag* stop = nullptr) {
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    while (!data.empty()) {
        if (stop && stop->requested()) return ECANCELED;
        const ssize_t n = ::write(fd, data.data(), stop ? std::min(data.size(), kPiece) : data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The temporary files of the replacement in progress, for the signal handler below.
std::array<std::atomic<const char*>, FileSystem::kMostReplaced> replacing{};

extern "C" void remove_temporary_then_die(int sig) {
    for (const auto& tmp : replacing)
        if (const char* name = tmp.load()) ::unlink(name);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns: the process ends by the signal
}

// While a replacement's temporary files exist, a terminating signal whose action is
// the default one (SIGINT outside the host, SIGTERM, SIGHUP) removes them before the
// process ends, so no kill leaves a hidden copy of an output behind. Signals with a
// handler of their own (the host's SIGINT) or ignored ones are left alone: they end
// nothing in the window. Replacements take turns, since the handler knows one set.
class TemporaryFileWatch {
public:
    TemporaryFileWatch() : lock_(turn()) {
        struct sigaction remove {};
        remove.sa_handler = remove_temporary_then_die;
        sigemptyset(&remove.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            installed_[i] = ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
                            !(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler == SIG_DFL &&
                            ::sigaction(kSignals[i], &remove, nullptr) == 0;
        }
    }
    ~TemporaryFileWatch() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
        for (auto& tmp : replacing) tmp.store(nullptr);
    }
    TemporaryFileWatch(const TemporaryFileWatch&) = delete;
    TemporaryFileWatch& operator=(const TemporaryFileWatch&) = delete;

    // Names the temporary file of slot `i` (null: none), whose text must outlive the watch.
    static void watch(std::size_t i, const char* tmp) { replacing[i].store(tmp); }

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    static std::mutex& turn() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> lock_;
    std::array<struct sigaction, 3> previous_{};
    std::array<bool, 3> installed_{};
};

// An output of a replacement, in the platform's bytes: the folder it is in (AT_FDCWD:
// the names below are whole paths), its name there, and its new file's name there and
// as a whole path (for the signal handler). The folder is closed with it, and so is the
// file when it is written in place through `file`.
struct Output {
    int dir = AT_FDCWD;
    int file = -1;         // the regular file at the name, opened to be written in place
    off_t kept_size = -1;  // the size `file` had before room was reserved in it, or -1
    std::string name, tmp, tmp_path;
    bool follow = true;  // whether a link at the name leads to the file replaced
    bool in_place = false;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (dir >= 0) ::close(dir);
        if (file >= 0) ::close(file);
    }
    // Removes the new file, if any, and gives a file not yet written in place its size
    // back (its bytes were kept).
    void drop() {
        if (!tmp.empty()) ::unlinkat(dir, tmp.c_str(), 0);
        tmp.clear();
        if (file >= 0 && kept_size >= 0) (void)!::ftruncate(file, kept_size);
        kept_size = -1;
    }
};

// Gives the new file of a replacement the owner and permission bits of the regular file
// it replaces, so rewriting an output never widens who may read it. The owner is kept
// where the process may set it; the bits are set after it, since a change of owner
// clears the set-id bits. A link that is replaced rather than followed lends nothing.
void keep_owner_and_mode(int fd, const Output& out) {
    struct stat st;
    if (::fstatat(out.dir, out.name.c_str(), &st, out.follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return;
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)!::fchown(fd, st.st_uid, st.st_gid);
    (void)!::fchmod(fd, st.st_mode & 07777);
}

// Writes `data` to a new file beside the output, whose folder is `folder` (the path
// text) and whose last name is `base`, with the mode and owner of the file there (see
// above), flushed to the device, and names it in `out` and in slot `slot` of the watch.
// On failure or a stop (ECANCELED, looked for between pieces) no new file is left.
int write_new(Output& out, const std::string& folder, const std::string& base, std::string_view data,
              const StopFlag* stop, std::size_t slot) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        const std::string tmp_name =
            "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
        out.tmp_path = fs_encode(paths::join(folder, tmp_name));
        out.tmp = out.dir == AT_FDCWD ? out.tmp_path : fs_encode(tmp_name);
        TemporaryFileWatch::watch(slot, out.tmp_path.c_str());
        // Created with the mode a plain open gives, the creation mask applied.
        const int fd = ::openat(out.dir, out.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            TemporaryFileWatch::watch(slot, nullptr);
            out.tmp.clear();
            if (err == EEXIST && attempt <= 100) continue;
            return err;
        }
        keep_owner_and_mode(fd, out);
        int err = write_all(fd, data, stop);
        if (err == 0 && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) {
            out.drop();
            TemporaryFileWatch::watch(slot, nullptr);
        }
        return err;
    }
}

// The real path of `path` (links and "." and ".." resolved, the platform's bytes); 0 or
// the errno.
int real_path(const std::string& raw, std::string& out) {
    char* real = ::realpath(raw.c_str(), nullptr);
    if (!real) return errno;
    out = real;
    std::free(real);
    return 0;
}

// Opens the folder of a command's own output at `path`, once its real path is found to
// lie inside that of `within` (EPERM otherwise), and names the output in it: not
// followed, whatever it is. `folder` is given the real path's text.
int open_inside(const std::string& path, const std::string& within, Output& out, std::string& folder) {
    std::string root, real;
    if (int err = real_path(fs_encode(within), root)) return err;
    if (int err = real_path(fs_encode(paths::parent(path)), real)) return err;
    const bool inside =
        real == root || root == "/" || (real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
    if (!inside) return EPERM;
    out.dir = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (out.dir < 0) {
        out.dir = AT_FDCWD;
        return errno;
    }
    folder = fs_decode(real);
    out.name = fs_encode(paths::name(path));
    out.follow = false;
    return 0;
}

// For an output written in place (Replacement::in_place), once open_inside has opened
// its folder (or, for a user's path, at the end of its links): the regular file at its
// name opened there for writing into `out.file`, a link at the name not followed.
// Anything else there (a link, a FIFO, a device, a folder) or nothing is left to the
// replacement: 0 and no file opened. The name is looked at before the open, which on a
// device could itself do something, and the file again once opened (without waiting,
// should a FIFO have taken the name meanwhile).
int open_in_place(Output& out) {
    struct stat st;
    if (::fstatat(out.dir, out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode)) return 0;
    const int fd = ::openat(out.dir, out.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ELOOP ? 0 : errno;
    const int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return err;
    }
    (void)::fcntl(fd, F_SETFL, 0);  // plain writes from here on
    out.file = fd;
    out.in_place = true;
    return 0;
}

// Makes room for `size` bytes in the regular file open at `out.file` before any output
// of the replacement is cut, so that writing it in place cannot run out of space
// part-way and leave the old content gone and the new one cut short: a size past the
// process's file-size limit is refused (EFBIG), and the blocks up to `size` are
// allocated, the file grown to it where it is shorter (its bytes are kept; drop() gives
// it its size back). 0, with nothing reserved, where the file system cannot allocate
// in advance: the write then takes its chance as a plain one does. On failure the file
// is as it was.
int reserve(Output& out, std::size_t size) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(limit.rlim_cur))
        return EFBIG;
#ifdef __linux__
    struct stat before;
    if (::fstat(out.file, &before) != 0) return errno;
    if (size == 0) return 0;
    int err = 0;
    do err = ::fallocate(out.file, 0, 0, static_cast<off_t>(size)) == 0 ? 0 : errno;
    while (err == EINTR);
    if (err == 0) {
        out.kept_size = before.st_size;
        return 0;
    }
    // A failed allocation can have grown the file by what it got.
    struct stat now;
    if (::fstat(out.file, &now) == 0 && now.st_size != before.st_size) (void)!::ftruncate(out.file, before.st_size);
    return err == EOPNOTSUPP || err == ENOSYS ? 0 : err;
#else
    return 0;
#endif
}

// Writes `data` over the file open at `fd` from its start, cuts it to that length and
// closes it; 0 or the errno. In a file with room reserved the blocks written are
// already its own.
int rewrite(int fd, std::string_view data) {
    int err = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : write_all(fd, data);
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

class Posix final : public FileSystem {
public:
    Status stat(const std::string& path) const override {
        struct stat st;
        return ::stat(fs_encode(path).c_str(), &st) == 0 ? status_of(st) : failed(errno);
    }

    Status lstat(const std::string& path) const override {
        struct stat st;
        return ::lstat(fs_encode(path).c_str(), &st) == 0 ? status_of(st) : failed(errno);
    }

    int list_dir(const std::string& path, std::vector<DirEntry>& out, Status& self) const override {
        out.clear();
        DIR* d = ::opendir(fs_encode(path).c_str());
        if (!d) return errno;
        struct stat st;
        self = ::fstat(::dirfd(d), &st) == 0 ? status_of(st) : failed(errno);
        while (true) {
            errno = 0;
            const dirent* e = ::readdir(d);
            if (!e) {
                const int err = errno;
                ::closedir(d);
                if (err != 0) out.clear();
                return err;
            }
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            out.push_back({fs_decode(name), entry_type(e->d_type)});
        }
    }

    int read_link(const std::string& path, std::string& target) const override {
        const std::string raw = fs_encode(path);
        std::string buf(256, '\0');
        while (true) {
            const ssize_t n = ::readlink(raw.c_str(), buf.data(), buf.size());
            if (n < 0) return errno;
            if (static_cast<std::size_t>(n) < buf.size()) {
                buf.resize(static_cast<std::size_t>(n));
                target = fs_decode(buf);
                return 0;
            }
            buf.resize(buf.size() * 2);
        }
    }

    int read_file(const std::string& path, std::string& out) const override {
        out.clear();
        const int fd = ::open(fs_encode(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        return read_to_end(fd, out);
    }

    int read_regular_file(const std::string& path, std::string& out, std::size_t most) const override {
        out.clear();
        struct stat st;
        const int fd = open_regular(path, st);
        if (fd < 0) return -fd;
        return read_opened(fd, st, most, out);
    }

    int write_file(const std::string& path, std::string_view data) const override {
        return write_opened(fs_encode(path), data, O_TRUNC);
    }

    int append_lines(const std::string& path, std::string_view data) const override {
        const std::string raw = fs_encode(path);
        int fd = ::open(raw.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        const bool readable = fd >= 0;
        if (!readable) fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        char last = '\n';
        struct stat st;
        if (readable && ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
            last = '\n';
        std::string joined;
        if (last != '\n') {
            joined.reserve(data.size() + 1);
            joined.append(1, '\n').append(data);
            data = joined;
        }
        const int err = write_all(fd, data);
        if (::close(fd) != 0 && err == 0) return errno;
        return err;
    }

    int replace_files(const std::vector<Replacement>& files, const StopFlag* stop, std::size_t& failed) const override {
        if (files.size() > kMostReplaced) return EINVAL;
        // Each output and, for a regular or missing file, the new file beside it;
        // anything else at the end of a user's path (a character device, a FIFO, a
        // socket, a directory) is written in place at the end, as a plain write would: a
        // rename would put a regular file where the device was. An output written in
        // place keeps its regular file open until then instead, with room for its new
        // content reserved before any output is cut.
        std::vector<Output> outputs(files.size());
        const TemporaryFileWatch watch;
        const auto drop = [&](std::size_t from) {
            for (std::size_t i = from; i < outputs.size(); ++i) outputs[i].drop();
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            failed = i;
            Output& out = outputs[i];
            std::string folder, base;
            int err = 0;
            if (!files[i].within.empty()) {
                err = open_inside(files[i].path, files[i].within, out, folder);
                base = paths::name(files[i].path);
                if (err == 0 && files[i].in_place) err = open_in_place(out);
            } else {
                std::string target;
                err = follow_links(files[i].path, target);
                if (err == 0) {
                    out.name = fs_encode(target);
                    folder = paths::parent(target);
                    base = paths::name(target);
                    struct stat st;
                    const bool there = ::stat(out.name.c_str(), &st) == 0;
                    if (there) {
                        if (S_ISBLK(st.st_mode)) err = EPERM;
                        out.in_place = !S_ISREG(st.st_mode);
                    }
                    // Written in place, a user's file that is not there yet is made
                    // as a plain write makes it.
                    if (err == 0 && files[i].in_place) {
                        if (there && !out.in_place) err = open_in_place(out);
                        out.in_place = true;
                    }
                }
            }
            if (err == 0 && out.file >= 0) err = reserve(out, files[i].data.size());
            if (err == 0 && !out.in_place) err = write_new(out, folder, base, files[i].data, stop, i);
            if (err == 0 && stop && stop->requested()) err = ECANCELED;
            if (err != 0) {
                drop(0);
                return err;
            }
        }
        // Past this point only renames and in-place writes remain, in the files' order.
        for (std::size_t i = 0; i < files.size(); ++i) {
            failed = i;
            Output& out = outputs[i];
            int err = 0;
            if (out.file >= 0) {
                err = rewrite(out.file, files[i].data);
                out.file = -1;
            } else if (out.in_place) {
                err = write_opened(out.name, files[i].data, O_TRUNC);
            } else if (::renameat(out.dir, out.tmp.c_str(), out.dir, out.name.c_str()) != 0) {
                err = errno;
            }
            if (err != 0) {
                drop(i);
                return err;
            }
            TemporaryFileWatch::watch(i, nullptr);
            out.tmp.clear();
        }
        return 0;
    }

    // Read, not mapped: the pages of a file mapping vanish when another process cuts the
    // file short (a rewrite in place, a copy over it), and the reader then dies of SIGBUS.
    // The bytes go into fresh pages of their own, which cost no zero-filling pass of ours.
    // A file cut short while read gives the bytes the reads got; one that grows is read
    // up to its size at the open.
    int map_file(const std::string& path, FileBytes& out) const override {
        struct stat st;
        const int fd = open_regular(path, st);
        if (fd < 0) return -fd;
        if (st.st_size > 0) {
            const auto size = static_cast<std::size_t>(st.st_size);
            void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                char* buffer = static_cast<char*>(p);
                std::size_t used = 0;
                const int err = read_pieces(fd, buffer, size, used);
                ::close(fd);
                if (err != 0) {
                    ::munmap(p, size);
                    return err;
                }
                out.hold(std::string_view(buffer, used), [p, size] { ::munmap(p, size); });
                return 0;
            }
        }
        std::string data;
        if (const int err = read_opened(fd, st, kNoBound, data)) return err;
        out.hold(std::move(data));
        return 0;
    }

    bool executable(const std::string& path) const override { return ::access(fs_encode(path).c_str(), X_OK) == 0; }

    int make_dir(const std::string& path) const override {
        return ::mkdir(fs_encode(path).c_str(), 0777) == 0 ? 0 : errno;
    }

    int current_dir(std::string& out) const override {
        std::string buf(256, '\0');
        while (::getcwd(buf.data(), buf.size()) == nullptr) {
            if (errno != ERANGE) return errno;
            buf.resize(buf.size() * 2);
        }
        buf.resize(buf.find('\0'));
        out = fs_decode(buf);
        return 0;
    }

private:
    // EISDIR for a directory, EINVAL for any other object that is not a regular file.
    static int not_regular(const struct stat& st) {
        if (S_ISREG(st.st_mode)) return 0;
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }

    // The regular file at `path` opened for reading, `st` its status as opened; minus the
    // errno on failure (read_regular_file's). The status is taken before the open too: the
    // open of a device can itself do something (rewind a tape, raise a line), and a FIFO's
    // waits for a writer. The open does not wait, should a FIFO have taken the name since.
    static int open_regular(const std::string& path, struct stat& st) {
        const std::string raw = fs_encode(path);
        if (::stat(raw.c_str(), &st) != 0) return -errno;
        if (const int err = not_regular(st)) return -err;
        const int fd = ::open(raw.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -errno;
        if (const int err = ::fstat(fd, &st) != 0 ? errno : not_regular(st)) {
            ::close(fd);
            return -err;
        }
        return fd;
    }

    // Reads the regular file open at `fd` (status `st`) within read_regular_file's
    // bounds into `out`, then closes it; 0 or the errno.
    static int read_opened(int fd, const struct stat& st, std::size_t most, std::string& out) {
        const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        const int err = read_within(size, most, out, [fd](char* buffer, std::size_t length) -> std::int64_t {
            for (;;) {
                const ssize_t n = ::read(fd, buffer, length);
                if (n >= 0) return n;
                if (errno != EINTR) return -errno;
            }
        });
        ::close(fd);
        return err;
    }

    // Reads the first `size` bytes of the file open at `fd` into `buffer`, in pieces read
    // at once on the work's threads (a copy out of the page cache runs at a few GB/s per
    // thread); `used` is where the bytes end, short of `size` when the file was cut short
    // meanwhile. 0 or the errno of a failed read.
    static int read_pieces(int fd, char* buffer, std::size_t size, std::size_t& used) {
        constexpr std::size_t kPiece = std::size_t{8} << 20;
        const std::size_t count = (size + kPiece - 1) / kPiece;
        std::vector<std::size_t> got(count, 0);
        std::vector<int> errs(count, 0);
        parallel_for_each(count, threads_for(size, 4 * kPiece), [&](std::size_t i) {
            const std::size_t start = i * kPiece, want = std::min(kPiece, size - start);
            while (got[i] < want) {
                const ssize_t n = ::pread(fd, buffer + start + got[i], want - got[i],
                                          static_cast<off_t>(start + got[i]));
                if (n > 0) {
                    got[i] += static_cast<std::size_t>(n);
                } else if (n == 0) {
                    break;
                } else if (errno != EINTR) {
                    errs[i] = errno;
                    break;
                }
            }
        });
        used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (errs[i] != 0) return errs[i];
            used += got[i];
            if (got[i] < std::min(kPiece, size - i * kPiece)) break;  // the file ends here
        }
        return 0;
    }

    // Reads the open file to its end into `out`, then closes it; 0 or the errno.
    static int read_to_end(int fd, std::string& out) {
        // Read straight into the result, sized by the file's own size; a file that grows
        // meanwhile is read to its end all the same.
        struct stat st;
        std::size_t cap = 1 << 16;
        if (::fstat(fd, &st) == 0 && st.st_size > 0) cap = static_cast<std::size_t>(st.st_size) + 1;
        std::size_t used = 0;
        out.resize(cap);
        while (true) {
            if (used == out.size()) out.resize(out.size() * 2);
            const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                ::close(fd);
                out.clear();
                return err;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        ::close(fd);
        out.resize(used);
        return 0;
    }

    // Writes `data` into the file at `raw` (the platform's bytes), opened with `mode`
    // beside O_CREAT; a block device is refused (EPERM), never opened, and never written
    // should the name come to lead to one as it is opened.
    static int write_opened(const std::string& raw, std::string_view data, int mode) {
        struct stat st;
        if (::stat(raw.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return EPERM;
        const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
            ::close(fd);
            return EPERM;
        }
        const int err = write_all(fd, data);
        if (::close(fd) != 0 && err == 0) return errno;
        return err;
    }
};

}  // namespace

const FileSystem& disk() {
    static const Posix posix;
    return posix;
}

}  // namespace core::fs

#endif  // _WIN32
