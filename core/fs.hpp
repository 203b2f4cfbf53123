#pragma once
// Every file-system call of the libraries goes through this one small interface, so a
// platform is one implementation of it (fs_posix.cpp here; a Windows one would sit
// beside it) and a test can stand in for the disk. Paths are text as the host holds
// file names (undecodable bytes carried as surrogate escapes, see paths::fs_encode);
// errors are the standard error numbers of <cerrno> (0 for success). Each call costs
// the one system call it names, a listing one per entry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stop.hpp"

namespace core::fs {

enum class Type { Unknown, File, Directory, Link, Other };

struct Status {
    int err = 0;  // 0, or why the call failed (the other fields are then unset)
    // The platform's own code of the failure where it has one beside the errno (the
    // system error code on Windows), else 0.
    std::uint32_t native = 0;
    Type type = Type::Unknown;
    std::uint64_t size = 0;
    // What tells two names of one object apart from two objects.
    std::uint64_t device = 0, inode = 0;
    // Type::Other that is a block device (a disk, a partition, a volume).
    bool block_device = false;
    bool ok() const { return err == 0; }
    bool is_dir() const { return err == 0 && type == Type::Directory; }
    bool is_file() const { return err == 0 && type == Type::File; }
    bool is_link() const { return err == 0 && type == Type::Link; }
    bool same_object(const Status& o) const { return device == o.device && inode == o.inode; }
};

struct DirEntry {
    std::string name;
    // What the listing itself says; Link and Unknown need a stat to know what lies behind.
    Type type = Type::Unknown;
};

// A whole file's bytes for reading, held for the object's lifetime: read into pages of
// their own where the platform allows (no zero-filling pass of the buffer, and the reads
// of a large file at once, which keeps a graph file of hundreds of megabytes as quick to
// load as a mapping of it), else into a string. Never a mapping of the file itself: its
// pages vanish when another process cuts the file short, and the reader dies of SIGBUS.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes() {
        if (release_) release_();
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::string_view bytes() const { return view_; }

    // For the file systems that fill it: a string read, or bytes in memory of their own
    // with what gives that memory back.
    void hold(std::string data) {
        copy_ = std::move(data);
        view_ = copy_;
    }
    void hold(std::string_view mapped, std::function<void()> release) {
        view_ = mapped;
        release_ = std::move(release);
    }

private:
    std::string copy_;
    std::string_view view_;
    std::function<void()> release_;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The object a path names, links followed.
    virtual Status stat(const std::string& path) const = 0;
    // The same without following a final link.
    virtual Status lstat(const std::string& path) const = 0;
    // The entries of a directory ("." and ".." left out) in the platform's own order,
    // read in full: an error part-way gives that error and no entries. `self` is the
    // status of the directory opened.
    virtual int list_dir(const std::string& path, std::vector<DirEntry>& out, Status& self) const = 0;
    // The text a link holds.
    virtual int read_link(const std::string& path, std::string& target) const = 0;
    // The whole content of a file, read to its end, whatever it is: the primitive that a
    // stand-in provides. The libraries read through read_regular_file or map_file, which
    // neither wait nor read without end.
    virtual int read_file(const std::string& path, std::string& out) const = 0;
    // Creates the file or truncates it, then writes `data` in place (no temporary file).
    // A block device is never written (EPERM).
    virtual int write_file(const std::string& path, std::string_view data) const = 0;
    // Creates one directory; its parent must exist.
    virtual int make_dir(const std::string& path) const = 0;
    // The process's current directory.
    virtual int current_dir(std::string& out) const = 0;

    // The calls below have a plain default so that a stand-in need not provide them.
    // Appends whole lines (`data` ends with a line break) to a line log, created when
    // missing, in one write where the platform allows, so short lines of concurrent
    // appenders do not interleave. When the file does not end with a line feed (an earlier
    // append cut short by a full device or a killed process), a line end goes first (a
    // line feed; on Windows a carriage return and a line feed, or the line feed alone
    // after a carriage return), so the new lines never join the broken one. Costs one
    // extra read of a byte. Default: ENOSYS.
    virtual int append_lines(const std::string& path, std::string_view data) const;
    // Replaces the file with `data` through a new file beside it renamed over it: a
    // reader meets the old or the whole new content, and a failure part-way leaves the
    // old file. A link at `path` is followed, a chain of them to its end (its target is
    // replaced, not the link). Only a regular file or a missing one is replaced so; a
    // character device, a FIFO or a socket there is written in place, as write_file
    // does, and stays what it is; a block device is never written (EPERM). With `stop`,
    // a stop request is looked for between pieces of the data and before the rename (or
    // the in-place write): one seen removes the new file, leaves the old one and gives
    // ECANCELED. Costs a flush to the device.
    //
    // With `within` (Replacement::within) the file is a command's own output in that
    // folder's tree, which may be anyone's: the folder it goes in, links followed, must
    // lie inside `within` (links followed), else EPERM and nothing is written; the name
    // itself is never followed, so whatever is there (a link, a FIFO, a device) is
    // replaced by the new file and what a link named stays untouched. The folder is
    // opened once checked and the new file made and renamed inside it, so that nothing
    // put on the way meanwhile can lead the write elsewhere.
    //
    // With Replacement::in_place, a regular file at the name (for a user's path, at the
    // end of its links) is kept and written in place instead (written over, then cut to
    // its new length): its other names (hard links, a file mounted there) see the new
    // content, and a folder where new files may not be made still has it written. With
    // `within` it is opened in the checked folder without following a link at its name;
    // either way it is looked at before the open and again once opened, and anything
    // else at the name is handled as above (with `within` a link, a FIFO or a device is
    // replaced). A missing file is made as above with `within`, else as write_file
    // makes it. Room for the new content of every file written in place is reserved
    // before the first output is cut: a size past the process's file-size limit (EFBIG)
    // or a device without the space (ENOSPC) fails with every file as it was. Where the
    // file system cannot reserve space in advance the file is written all the same, and
    // a failure part-way leaves it cut short.
    int replace_file(const std::string& path, std::string_view data, const StopFlag* stop,
                     const std::string& within = {}) const {
        std::size_t failed = 0;
        return replace_files({{path, data, within}}, stop, failed);
    }
    // replace_file for up to kMostReplaced files that belong together: every new file is
    // written and flushed before the first rename, so a stop or a failure up to then
    // leaves every old file, and past it only the renames (and the in-place writes) are
    // left, done in the files' order. On failure `failed` is the index of the file
    // concerned. Default: ECANCELED on a stop already requested, else write_file for each.
    static constexpr std::size_t kMostReplaced = 4;
    struct Replacement {
        std::string path;
        std::string_view data;
        std::string within;     // empty: the path is the user's, followed as it leads
        bool in_place = false;  // a regular file at the name is written in place
    };
    virtual int replace_files(const std::vector<Replacement>& files, const StopFlag* stop, std::size_t& failed) const;
    // The content of a regular file (links followed), read without waiting and within a
    // bound: every input of a command is read so, since a link in a tree can name any
    // file. EISDIR for a directory and EINVAL for any other kind of file (a device or a
    // FIFO can give bytes without end or wait for a writer for ever), tested before the
    // open and again on the file opened, which is opened without blocking. A regular
    // file is read up to its size at the open; one whose size says 0 (the files of /proc
    // and /sys, made as they are read) to its end, but EFBIG past kUnsizedReadCeiling
    // bytes (32 MiB: no such file that a command reads in earnest comes near it, and one
    // whose bytes never end is given up within a fraction of a second). With `most`,
    // EFBIG as well for a file of more bytes than that, which its size shows, or a read
    // past it by less than a page. A read that fails is its errno (EAGAIN from a file
    // with no bytes ready for a reader that does not wait). Costs a stat, the open, an
    // fstat and the reads. Default: stat, then read_file, with the same bounds on what
    // it gives.
    static constexpr std::size_t kUnsizedReadCeiling = std::size_t{32} << 20;
    static constexpr std::size_t kNoBound = static_cast<std::size_t>(-1);
    virtual int read_regular_file(const std::string& path, std::string& out, std::size_t most = kNoBound) const;
    // read_regular_file's content into `out` (filled once), read as FileBytes says. A
    // file cut short while it is read gives the bytes the reads got. Default:
    // read_regular_file.
    virtual int map_file(const std::string& path, FileBytes& out) const;
    // Whether this process may run the file at `path`. Default: false.
    virtual bool executable(const std::string& path) const;

protected:
    // read_regular_file's reading of a regular file once opened and checked, `size` its
    // size at the open: `read_some(buffer, length)` reads up to `length` bytes into
    // `buffer` and gives their count, 0 at the end, or minus the errno. 0 or the errno
    // (ENOMEM where the bytes find no room); `out` is empty on failure.
    static int read_within(std::uint64_t size, std::size_t most, std::string& out,
                           const std::function<std::int64_t(char*, std::size_t)>& read_some);
    // `path` with a link at its end followed (repeatedly, up to 40 links: ELOOP past
    // that), a relative target taken from the link's directory, so that a rename
    // replaces the link's target.
    int follow_links(std::string path, std::string& out) const;
};

// Whether the host's path tests (Path.exists, .is_dir, .is_file) answer "no" after this
// failure instead of raising: ENOENT, ENOTDIR, EBADF or ELOOP, and on Windows the system
// errors that pathlib passes over as well (a drive not ready, a name the system takes for
// no name, a name it cannot resolve), whatever errno they carry.
bool host_passes_over(const Status& st);

// The platform's own file system.
const FileSystem& disk();

// The file system the libraries use: disk() unless a Substitute is in force.
const FileSystem& current();

// Puts another file system in force for its lifetime (tests); not for use while a
// scan runs on other threads.
class Substitute {
public:
    explicit Substitute(const FileSystem& fs);
    ~Substitute();
    Substitute(const Substitute&) = delete;
    Substitute& operator=(const Substitute&) = delete;

private:
    const FileSystem* previous_;
};

// The host's file calls (pathlib's meaning) over current(). A path holding a NUL names
// no file (the platform would read the name only up to it): the tests answer false, a
// read fails, a write or a directory creation is refused.

// Path(p).exists() / .is_dir(): false for a missing entry, a non-directory on the way,
// a link loop or a NUL in the path; core::OsError for any other failure of the test
// (a directory that may not be searched, for example).
bool exists(const std::string& path);
bool is_dir(const std::string& path);
// Whether the entry itself (not followed) is a symbolic link; false on any failure.
bool is_link(const std::string& path);
// Path(p).mkdir(parents=True, exist_ok=True); core::OsError on failure (EEXIST for an
// existing entry that is not a directory, as the host gives; EINVAL for a NUL).
void make_dirs(const std::string& path);

// Whether an output may be written, for a command to ask before it makes or writes
// anything; core::UnsafeOutput when not. A path the user named (`within` empty) may not
// lead to a block device. A command's own outputs (the files it names itself under its
// tree) are written only inside that tree, `within`, which may hold links that anyone
// committed: refused when the folder of `path` (links followed, missing parts kept)
// lies outside `within` (links followed), or a link loop is on the way. make_dirs with
// `within` checks so before it creates a folder (an empty `within`: make_dirs alone).
// The writes below check again as they write (FileSystem::Replacement::within).
void check_output(const std::string& path, const std::string& within);
void make_dirs(const std::string& path, const std::string& within);
// The bytes of a regular file (FileSystem::read_regular_file, with its bounds);
// core::OsError on failure, a directory (EISDIR), another kind of file (EINVAL) and an
// unsized file past the ceiling (EFBIG) included.
std::string read_whole(const std::string& path);
// Text-mode writes (a line feed becomes the platform's line end); core::OsError naming
// `path` on failure (EINVAL for a NUL, as make_dirs). write_text is
// FileSystem::write_file (in place), replace_text FileSystem::replace_file,
// append_lines FileSystem::append_lines. A replacement that a stop request ended (see
// there) throws core::Stopped. A block device at a path (or at the end of its links)
// is never written: core::UnsafeOutput. With `within`, the files are the command's own
// outputs in that tree: check_output's refusal first, then FileSystem::Replacement's
// rule (a link, FIFO or device at the file replaced, not followed); write_text with
// `within` writes a regular file there in place all the same (Replacement::in_place).
// write_texts writes files that belong together so, each regular one in place, the
// user's paths as well as the command's own: room for all of them is reserved before
// the first is cut (FileSystem::replace_files).
void write_text(const std::string& path, std::string_view text, const std::string& within = {});
void write_texts(const std::vector<std::pair<std::string, std::string_view>>& files, const std::string& within = {});
void replace_text(const std::string& path, std::string_view text, const StopFlag* stop = nullptr,
                  const std::string& within = {});
// replace_text for files that belong together (FileSystem::replace_files): `files` holds
// each path and its text.
void replace_texts(const std::vector<std::pair<std::string, std::string_view>>& files, const StopFlag* stop,
                   const std::string& within = {});
void append_lines(const std::string& path, std::string_view text);

}  // namespace core::fs
