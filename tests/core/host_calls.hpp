#pragma once
// The fixture of the host file-call tests, shared by their portable and their
// platform-only files.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/fs.hpp"
#include "tests/core/scratch_tree.hpp"

namespace host_calls {

namespace fs = core::fs;

class HostCalls : public scratch::Tree {
protected:
    std::vector<std::string> names() const {
        std::vector<fs::DirEntry> entries;
        fs::Status self;
        EXPECT_EQ(fs::disk().list_dir(dir, entries, self), 0);
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }
};

inline const std::string NUL_TAIL("\0x", 2);

// A command's own output inside `within`, written in place (FileSystem::Replacement::in_place)
// on the disk; 0 or the errno.
inline int write_own(const std::string& path, std::string_view data, const std::string& within) {
    std::size_t failed = 0;
    return fs::disk().replace_files({{path, data, within, true}}, nullptr, failed);
}

}  // namespace host_calls
