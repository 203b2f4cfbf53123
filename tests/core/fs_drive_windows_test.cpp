// Drive-relative paths ("C:name", the named drive's current folder) on the Windows file
// system: a listing of "C:" is that folder's, not the drive's root, and a replacement's
// new file lies beside its target there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fs.hpp"
#include "tests/core/scratch_tree.hpp"
#include "tests/kit/portable.hpp"

namespace {

namespace fs = core::fs;

class DriveRelative : public scratch::Tree {
protected:
    // The entries of a folder, sorted.
    static std::vector<std::string> names(const std::string& path) {
        std::vector<fs::DirEntry> entries;
        fs::Status self;
        EXPECT_EQ(fs::disk().list_dir(path, entries, self), 0) << path;
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DriveRelative, ListingAndReplacementInTheDrivesCurrentFolder) {
    ASSERT_EQ(dir.substr(1, 2), ":\\");
    const std::string drive = dir.substr(0, 2);
    file("here.txt", "x");
    folder("sub");
    const kit::FolderScope in(dir);
    ASSERT_TRUE(in.ok());

    EXPECT_EQ(names(drive), (std::vector<std::string>{"here.txt", "sub"}));
    EXPECT_EQ(names(drive + "sub"), std::vector<std::string>{});

    std::size_t failed = 0;
    ASSERT_EQ(
        fs::disk().replace_files({{drive + "out.json", "one", {}}, {drive + "sub\\more.json", "two", {}}}, nullptr, failed), 0);
    EXPECT_EQ(read("out.json"), "one");
    EXPECT_EQ(read("sub/more.json"), "two");
    ASSERT_EQ(fs::disk().replace_file(drive + "out.json", "three", nullptr), 0);
    EXPECT_EQ(read("out.json"), "three");
    // No new file left anywhere: beside the targets only what the test put there.
    EXPECT_EQ(names(dir), (std::vector<std::string>{"here.txt", "out.json", "sub"}));
    EXPECT_EQ(names(at("sub")), std::vector<std::string>{"more.json"});
}

}  // namespace
