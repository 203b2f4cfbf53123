// The platform's file system against what the tests lay out with the test kit.
#include "core/fs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "tests/kit/portable.hpp"

namespace {

namespace fs = core::fs;

// Each test gets a fresh scratch folder from kit::make_scratch, removed in TearDown; `disk` is
// bound to fs::disk(), the platform's own file system, and not to whatever fs::current() returns
// while a Substitute is in force.
class Disk : public ::testing::Test {
protected:
    std::string dir;
    const fs::FileSystem& disk = fs::disk();

    // A fatal failure here ends SetUp, and the test body is then not run, so no test works in a
    // folder that was never made.
    void SetUp() override { ASSERT_NO_THROW(dir = kit::make_scratch("core_fs")); }
    void TearDown() override { kit::remove_tree(dir); }
    // at("") names the scratch folder itself; ARegularFileIsReadWithinItsBound relies on this for
    // its EISDIR case.
    std::string at(const std::string& rel) const { return core::paths::join(dir, rel); }
    void folder(const std::string& rel) {
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so this also asserts
        // that the folder is new.
        ASSERT_TRUE(std::filesystem::create_directory(kit::fs_path(at(rel)), ec)) << rel << ec.message();
    }
    // The target is passed as given and not joined to dir, so a target such as "f.txt" makes a
    // relative link, read from the link's own folder.
    void link(const std::string& target, const std::string& rel) {
        ASSERT_TRUE(kit::make_link(target, at(rel))) << rel;
    }
};

TEST_F(Disk, StatFollowsLinksAndLstatDoesNot) {
    KIT_SKIP_WITHOUT_LINKS();
    std::ofstream(at("f.txt")) << "hello";
    folder("d");
    link("f.txt", "lf");
    link("d", "ld");
    link("nowhere", "dangling");

    EXPECT_TRUE(disk.stat(at("f.txt")).is_file());
    EXPECT_EQ(disk.stat(at("f.txt")).size, 5u);
    EXPECT_TRUE(disk.stat(at("lf")).is_file());
    EXPECT_TRUE(disk.lstat(at("lf")).is_link());
    EXPECT_TRUE(disk.stat(at("ld")).is_dir());
    // same_object compares the identity of what two statuses describe: the link "ld" and "d" are
    // one folder, and that folder is not the scratch folder.
    EXPECT_TRUE(disk.stat(at("ld")).same_object(disk.stat(at("d"))));
    EXPECT_FALSE(disk.stat(at("ld")).same_object(disk.stat(dir)));
    // A dangling link fails only when followed: stat gives ENOENT while lstat still sees the link.
    EXPECT_EQ(disk.stat(at("dangling")).err, ENOENT);
    EXPECT_TRUE(disk.lstat(at("dangling")).is_link());
    EXPECT_EQ(disk.stat(at("f.txt/x")).err, ENOTDIR);
    // A NUL would cut the name short at the platform's call: such a path names nothing.
    EXPECT_EQ(disk.stat(at("f.txt") + std::string(1, '\0') + "x").err, ENOENT);
    // A trailing NUL gives ENOENT even though the name before it is an existing folder.
    EXPECT_EQ(disk.stat(dir + std::string(1, '\0')).err, ENOENT);

    std::string target;
    EXPECT_EQ(disk.read_link(at("dangling"), target), 0);
    EXPECT_EQ(target, "nowhere");
    // read_link on something that is not a link fails with EINVAL, as the POSIX readlink call
    // does.
    EXPECT_EQ(disk.read_link(at("f.txt"), target), EINVAL);
}

TEST_F(Disk, ListingGivesNamesAndTypesInFull) {
    KIT_SKIP_WITHOUT_LINKS();
    std::ofstream(at("a.py")) << "x";
    folder("sub");
    link("sub", "link");
    // A name that is not UTF-8 comes back with its byte carried as a surrogate escape.
    std::ofstream(dir + "/b\xff.md") << "x";

    std::vector<fs::DirEntry> entries;
    fs::Status self;
    ASSERT_EQ(disk.list_dir(dir, entries, self), 0);
    EXPECT_TRUE(self.is_dir());
    EXPECT_TRUE(self.same_object(disk.stat(dir)));
    std::vector<std::string> names;
    for (const fs::DirEntry& e : entries) {
        names.push_back(e.name);
        if (e.name == "sub") {
            // A listing may leave an entry's type Unknown, so either answer is accepted, and for
            // "link" the listing must not follow the link.
            EXPECT_TRUE(e.type == fs::Type::Directory || e.type == fs::Type::Unknown);
        }
        if (e.name == "link") {
            EXPECT_TRUE(e.type == fs::Type::Link || e.type == fs::Type::Unknown);
        }
    }
    std::sort(names.begin(), names.end());
    // The expected name goes through core::paths::fs_decode, the same decoding the listing applies
    // to the 0xff byte.
    EXPECT_EQ(names, (std::vector<std::string>{"a.py", core::paths::fs_decode("b\xff.md"), "link", "sub"}));

    EXPECT_EQ(disk.list_dir(at("a.py"), entries, self), ENOTDIR);
    EXPECT_EQ(disk.list_dir(at("missing"), entries, self), ENOENT);
    // An empty path lists nothing: ENOENT, not the current folder.
    EXPECT_EQ(disk.list_dir("", entries, self), ENOENT);
}

TEST_F(Disk, WritesInPlaceAndReadsWhole) {
    // 11 bytes holding CR LF and a NUL, then 200000 'z', so any line-end translation or NUL cut
    // would show in the comparison.
    const std::string data = std::string("line\r\n\0tail", 11) + std::string(200000, 'z');
    ASSERT_EQ(disk.write_file(at("out.bin"), data), 0);
    std::string back;
    ASSERT_EQ(disk.read_file(at("out.bin"), back), 0);
    EXPECT_TRUE(back == data);
    ASSERT_EQ(disk.write_file(at("out.bin"), "short"), 0);  // truncated, not appended
    ASSERT_EQ(disk.read_file(at("out.bin"), back), 0);
    EXPECT_EQ(back, "short");

    EXPECT_EQ(disk.read_file(at("missing"), back), ENOENT);
    // A failed read leaves `back` empty, not holding the "short" of the read before.
    EXPECT_EQ(back, "");
    EXPECT_EQ(disk.write_file(at("missing/x"), "x"), ENOENT);
    // A folder opened as a file: the host's IsADirectoryError, PermissionError on Windows.
    EXPECT_EQ(disk.write_file(dir, "x"), kit::windows() ? EACCES : EISDIR);
    EXPECT_EQ(disk.read_file(dir, back), kit::windows() ? EACCES : EISDIR);
}

// A regular file is read whole, up to its size; with a bound, a file of more bytes is
// refused (EFBIG) and one of as many or fewer read. Mapped, the same bytes.
TEST_F(Disk, ARegularFileIsReadWithinItsBound) {
    // 5 + 9995 = 10000 bytes, so a bound of 10000 reads the file and 9999 refuses it.
    const std::string data = std::string("a\r\n\0b", 5) + std::string(9995, 'z');
    ASSERT_EQ(disk.write_file(at("f.bin"), data), 0);
    ASSERT_EQ(disk.write_file(at("empty"), ""), 0);
    struct Case {
        std::string rel;
        std::size_t most;
        int err;
        std::string want;
    };
    for (const Case& c : std::vector<Case>{{"f.bin", fs::FileSystem::kNoBound, 0, data},
                                           {"f.bin", 10000, 0, data},
                                           {"f.bin", 9999, EFBIG, ""},
                                           {"f.bin", 0, EFBIG, ""},
                                           {"empty", 0, 0, ""},
                                           {"missing", 10, ENOENT, ""},
                                           {"", 10, EISDIR, ""}}) {
        // `out` starts non-empty to show that every refused read leaves it empty and a good one
        // replaces it, never appending.
        std::string out = "left over";
        EXPECT_EQ(disk.read_regular_file(at(c.rel), out, c.most), c.err) << c.rel << " " << c.most;
        EXPECT_TRUE(out == c.want) << c.rel << " " << c.most << " " << out.size();
    }
    fs::FileBytes mapped;
    ASSERT_EQ(disk.map_file(at("f.bin"), mapped), 0);
    EXPECT_TRUE(mapped.bytes() == data);
    fs::FileBytes none;
    EXPECT_EQ(disk.map_file(dir, none), kit::windows() ? EACCES : EISDIR);  // as opening one does
}

// A tree deeper than the 260 characters of a plain Windows path, made, written, listed and
// read through the interface with absolute and relative paths, both separators and a
// "..": on Windows such a path goes over in its extended form, made absolute and
// normalised first.
TEST_F(Disk, PathsBeyondTheShortLimitWorkThroughout) {
    std::string rel;  // with the platform's separator
    for (int level = 0; level < 6; ++level) {
        // Six levels of 50 characters each, so rel is 6 * 50 + 5 separators = 305 characters,
        // which meets the next assertion on deep even before dir is added.
        rel = kit::join(rel, std::string(50, static_cast<char>('a' + level)));
        ASSERT_EQ(disk.make_dir(kit::join(dir, rel)), 0) << level;
    }
    const std::string deep = kit::join(dir, rel);
    ASSERT_GT(deep.size(), 300u);
    EXPECT_TRUE(fs::is_dir(deep));
    EXPECT_TRUE(disk.stat(deep).is_dir());
    // The ".." is left in the path, and the folder "up" is made just below so that it exists to be
    // gone through.
    const std::string file = deep + "/up/../data.txt";  // "up" exists: POSIX systems go through it
    ASSERT_EQ(disk.make_dir(deep + "/up"), 0);
    fs::write_text(file, "one\n");
    fs::replace_text(deep + "/replaced.txt", "two\n");
    fs::append_lines(deep + "/log.jsonl", "three\n");
    EXPECT_EQ(fs::read_whole(kit::join(deep, "data.txt")), kit::text_mode("one\n"));
    EXPECT_EQ(fs::read_whole(deep + "/replaced.txt"), kit::text_mode("two\n"));
    EXPECT_EQ(disk.stat(deep + "/log.jsonl").size, kit::text_mode("three\n").size());
    std::vector<fs::DirEntry> entries;
    fs::Status self;
    ASSERT_EQ(disk.list_dir(deep, entries, self), 0);
    std::vector<std::string> names;
    for (const fs::DirEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "log.jsonl", "replaced.txt", "up"}));

    // The current folder is dir for this scope only, so the relative rel paths below resolve under
    // it.
    const kit::FolderScope in(dir);
    ASSERT_TRUE(in.ok());
    std::string back;
    EXPECT_EQ(disk.read_file(rel + "/data.txt", back), 0);
    EXPECT_EQ(back, kit::text_mode("one\n"));
    EXPECT_EQ(disk.write_file(rel + "/rel.txt", "x"), 0);
    // The relative write is checked through the absolute path, proving both name the same file.
    EXPECT_TRUE(disk.stat(deep + "/rel.txt").is_file());
}

// make_dir makes one level only: a repeat is EEXIST and a missing parent ENOENT, with no parents
// made.
TEST_F(Disk, MakesOneDirectoryAtATime) {
    EXPECT_EQ(disk.make_dir(at("a")), 0);
    EXPECT_EQ(disk.make_dir(at("a")), EEXIST);
    EXPECT_EQ(disk.make_dir(at("x/y")), ENOENT);
    EXPECT_TRUE(disk.stat(at("a")).is_dir());
}

TEST(DiskCurrentDir, IsTheProcesssOwn) {
    std::string here;
    ASSERT_EQ(fs::disk().current_dir(here), 0);
    EXPECT_EQ(here, kit::current_folder());
}

// A file system that knows one file only.
class OneFile final : public fs::FileSystem {
public:
    // Only "/only" exists, as a 3-byte file; every other path is ENOENT.
    fs::Status stat(const std::string& p) const override {
        fs::Status s;
        if (p == "/only") {
            s.type = fs::Type::File;
            s.size = 3;
        } else {
            s.err = ENOENT;
        }
        return s;
    }
    // With no links, lstat and stat agree.
    fs::Status lstat(const std::string& p) const override { return stat(p); }
    int list_dir(const std::string&, std::vector<fs::DirEntry>&, fs::Status&) const override { return ENOENT; }
    int read_link(const std::string&, std::string&) const override { return EINVAL; }
    // Any path reads as "abc", matching the size of 3 that stat reports for "/only".
    int read_file(const std::string&, std::string& out) const override {
        out = "abc";
        return 0;
    }
    // Writes and folder creation fail with EROFS, as on a read-only file system.
    int write_file(const std::string&, std::string_view) const override { return EROFS; }
    int make_dir(const std::string&) const override { return EROFS; }
    // The current folder is "/", which the Substitute test uses to resolve a relative name.
    int current_dir(std::string& out) const override {
        out = "/";
        return 0;
    }
};

// While a Substitute lives, fs::current() returns its file system; a nested one takes over and,
// once destroyed, gives back the one before, and with none left fs::current() is fs::disk() again.
TEST(Substitute, StandsInForTheDiskForItsLifetime) {
    OneFile one;
    {
        fs::Substitute in_force(one);
        EXPECT_EQ(&fs::current(), &one);
        // resolve takes the current folder from fs::current(), here "/", so "only" becomes
        // "/only".
        EXPECT_EQ(core::paths::resolve("only"), core::paths::normalize("/only"));  // against its current directory
        {
            OneFile inner;
            fs::Substitute nested(inner);
            EXPECT_EQ(&fs::current(), &inner);
        }
        EXPECT_EQ(&fs::current(), &one);
    }
    EXPECT_EQ(&fs::current(), &fs::disk());
}

}  // namespace
