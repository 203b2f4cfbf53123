#include "core/fs.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <string>
#include <utility>

#include "core/paths.hpp"

namespace core::fs {

namespace {

std::atomic<const FileSystem*> in_force{nullptr};

}  // namespace

int FileSystem::append_lines(const std::string&, std::string_view) const { return ENOSYS; }

int FileSystem::replace_files(const std::vector<Replacement>& files, const StopFlag* stop, std::size_t& failed) const {
    for (failed = 0; failed < files.size(); ++failed) {
        if (stop && stop->requested()) return ECANCELED;
        if (const int err = write_file(files[failed].path, files[failed].data)) return err;
    }
    return 0;
}

int FileSystem::read_regular_file(const std::string& path, std::string& out, std::size_t most) const {
    out.clear();
    const Status st = stat(path);
    if (!st.ok()) return st.err;
    if (!st.is_file()) return st.is_dir() ? EISDIR : EINVAL;
    if (st.size > most) return EFBIG;
    if (const int err = read_file(path, out)) return err;
    if (st.size > 0) {
        if (out.size() > st.size) out.resize(static_cast<std::size_t>(st.size));
    } else if (out.size() > std::min(most, kUnsizedReadCeiling)) {
        out.clear();
        return EFBIG;
    }
    return 0;
}

int FileSystem::map_file(const std::string& path, FileBytes& out) const {
    std::string data;
    if (const int err = read_regular_file(path, data)) return err;
    out.hold(std::move(data));
    return 0;
}

int FileSystem::read_within(std::uint64_t size, std::size_t most, std::string& out,
                            const std::function<std::int64_t(char*, std::size_t)>& read_some) {
    out.clear();
    if (size > most) return EFBIG;
    // A file with a size is read up to it. One without is read in pages (some such files
    // refuse other lengths) up to the page past its bound, which tells a file that ends
    // within the bound from one that goes on; its buffer grows as it fills, so that a
    // short one costs little.
    constexpr std::size_t kPage = 4096;
    const auto sized = static_cast<std::size_t>(size);
    const std::size_t limit = sized > 0 ? sized : std::min(most, kUnsizedReadCeiling);
    const std::size_t bound = sized > 0 ? sized : (limit / kPage + 1) * kPage;
    int err = 0;
    std::size_t used = 0;
    try {
        out.resize(sized > 0 ? sized : kPage);
        while (used < bound) {
            if (used == out.size()) out.resize(std::min(out.size() * 2, bound));
            const std::int64_t n = read_some(out.data() + used, out.size() - used);
            if (n <= 0) {
                err = static_cast<int>(-n);
                break;
            }
            used += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err == 0 && used > limit) err = EFBIG;
    if (err != 0) {
        std::string().swap(out);  // a failed read's buffer can be large: given back
        return err;
    }
    out.resize(used);
    return 0;
}

bool FileSystem::executable(const std::string&) const { return false; }

bool host_passes_over(const Status& st) {
    if (st.err == ENOENT || st.err == ENOTDIR || st.err == EBADF || st.err == ELOOP) return true;
    // ERROR_NOT_READY, ERROR_INVALID_NAME and ERROR_CANT_RESOLVE_FILENAME, by number, so
    // that this file needs no system header; a POSIX status never carries one.
    return st.native == 21 || st.native == 123 || st.native == 1921;
}

int FileSystem::follow_links(std::string path, std::string& out) const {
    for (int hops = 0; hops < 40; ++hops) {
        std::string target;
        if (!lstat(path).is_link() || read_link(path, target) != 0) {
            out = std::move(path);
            return 0;
        }
        path = paths::join(paths::parent(path), target);
    }
    return ELOOP;
}

const FileSystem& current() {
    const FileSystem* fs = in_force.load(std::memory_order_acquire);
    return fs ? *fs : disk();
}

Substitute::Substitute(const FileSystem& fs) : previous_(in_force.exchange(&fs, std::memory_order_acq_rel)) {}

Substitute::~Substitute() { in_force.store(previous_, std::memory_order_release); }

}  // namespace core::fs
