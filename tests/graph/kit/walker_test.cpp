#include "graph/kit/walker.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/fs.hpp"
#include "core/paths.hpp"
#include "core/records.hpp"
#include "graph/kit/tables.hpp"
#include "tests/core/scratch_tree.hpp"
#include "tests/kit/portable.hpp"

namespace {

namespace fs = core::fs;
using Paths = std::vector<std::string>;

// The disk, listing each folder in name order (or its reverse), so that which path
// reaches a folder first does not rest on the file system's order, and counting the
// listings of each folder.
class OrderedDisk final : public fs::FileSystem {
public:
    explicit OrderedDisk(bool reverse) : reverse_(reverse) {}
    fs::Status stat(const std::string& p) const override { return disk_.stat(p); }
    fs::Status lstat(const std::string& p) const override { return disk_.lstat(p); }
    int list_dir(const std::string& p, std::vector<fs::DirEntry>& out, fs::Status& self) const override {
        const int err = disk_.list_dir(p, out, self);
        if (err == 0) {
            std::sort(out.begin(), out.end(), [this](const fs::DirEntry& a, const fs::DirEntry& b) {
                return reverse_ ? b.name < a.name : a.name < b.name;
            });
            ++listings[std::to_string(self.device) + ":" + std::to_string(self.inode)];
        }
        return err;
    }
    int read_link(const std::string& p, std::string& target) const override { return disk_.read_link(p, target); }
    int read_file(const std::string& p, std::string& out) const override { return disk_.read_file(p, out); }
    int write_file(const std::string& p, std::string_view d) const override { return disk_.write_file(p, d); }
    int make_dir(const std::string& p) const override { return disk_.make_dir(p); }
    int current_dir(std::string& out) const override { return disk_.current_dir(out); }

    // Listings per folder (device and inode).
    mutable std::map<std::string, int> listings;

private:
    const fs::FileSystem& disk_ = fs::disk();
    bool reverse_;
};

constexpr std::array<std::string_view, 1> kPy = {".py"};
constexpr std::array<std::string_view, 1> kBuild = {"build"};
constexpr std::array<std::string_view, 1> kClasses = {"classes"};

bool py_file(std::string_view path) { return graph_kit::scannable(path, kPy); }

// The builders' rules in small: "node_modules" and "venv" are never entered, nor a
// "build" folder holding "classes".
constexpr graph_kit::WalkRules kSkipping{[](std::string_view d) { return d == "node_modules" || d == "venv"; },
                                         kBuild, kClasses, &py_file, &graph_kit::venv_verdict};
// Nothing skipped by name, so that a folder named "venv" is entered and the file
// test's "/venv/" rule decides.
constexpr graph_kit::WalkRules kEntering{[](std::string_view) { return false; }, {}, {}, &py_file,
                                         &graph_kit::venv_verdict};

// The file ids of `files`, each once, in the order they first come.
Paths first_ids(const Paths& files, const std::string& root) {
    Paths out;
    std::unordered_set<std::string> seen;
    for (const std::string& f : files) {
        std::string id = core::rel(f, root);
        if (seen.insert(id).second) out.push_back(std::move(id));
    }
    return out;
}

class WalkOnce : public scratch::Tree {
protected:
    // The walk once per folder against the walk along every path, over both listing
    // orders: the same ids, first reached in the same order, none twice.
    void expect_same_ids(const graph_kit::WalkRules& rules, const std::string& root) {
        for (bool reverse : {false, true}) {
            OrderedDisk disk(reverse);
            fs::Substitute in_force(disk);
            const Paths every = graph_kit::walk_files(root, rules, {});
            const Paths once = graph_kit::walk_files(root, rules, {}, graph_kit::Revisits::once);
            EXPECT_EQ(first_ids(once, root), first_ids(every, root)) << "reverse " << reverse;
            EXPECT_EQ(first_ids(once, root).size(), once.size()) << "reverse " << reverse;
        }
    }

    // Folders lv0 .. lv<levels> below `top`, each holding a file and two links to the
    // next: 2^k paths lead to lv<k>.
    void diamond(const std::string& top, int levels) {
        for (int k = 0; k <= levels; ++k) {
            const std::string lv = top + "/lv" + std::to_string(k);
            file(lv + "/f" + std::to_string(k) + ".py");
            if (k == levels) break;
            link("../lv" + std::to_string(k + 1), lv + "/a");
            link("../lv" + std::to_string(k + 1), lv + "/b");
        }
    }
};

TEST_F(WalkOnce, ADiamondIsListedOncePerFolderWithTheFullWalksIds) {
    KIT_SKIP_WITHOUT_LINKS();
    diamond("root", 7);
    file("root/top.py");
    const std::string root = at("root");
    expect_same_ids(kSkipping, root);

    OrderedDisk disk(false);
    fs::Substitute in_force(disk);
    const Paths once = graph_kit::walk_files(root, kSkipping, {}, graph_kit::Revisits::once);
    EXPECT_EQ(once.size(), 9u);  // top.py and one file per level
    EXPECT_EQ(disk.listings.size(), 9u);
    for (const auto& [folder, count] : disk.listings) EXPECT_EQ(count, 1) << folder;
    // Along every path lv<k> is walked 2^(k+1) - 1 times: once directly, twice as often
    // as lv<k-1> through links.
    EXPECT_EQ(graph_kit::walk_files(root, kSkipping, {}).size(), 1u + 502);
}

TEST_F(WalkOnce, AFolderPrunedUnderOneNameIsWalkedUnderAnother) {
    KIT_SKIP_WITHOUT_LINKS();
    // "shared" lies in a folder never entered, and is reached by links whose names the
    // rules prune ("node_modules", "venv", "build" holding "classes") or do not ("ok",
    // "lib"), from folders listed before and after each other in the two orders.
    file("root/node_modules/shared/s.py");
    file("root/node_modules/shared/classes/c.py");
    file("root/node_modules/shared/deep/d.py");
    for (const char* d : {"root/a", "root/m", "root/z"}) folder(d);
    for (const char* name : {"a/node_modules", "a/venv", "a/build", "m/ok", "z/lib"})
        link("../node_modules/shared", std::string("root/") + name);
    diamond("root/a", 3);
    link("../../node_modules/shared", "root/a/lv3/x");
    expect_same_ids(kSkipping, at("root"));
}

TEST_F(WalkOnce, AFolderWhoseFilesTheVenvRuleRefusedIsWalkedAgainUnderACleanPath) {
    KIT_SKIP_WITHOUT_LINKS();
    // Entered through "venv/", where every file below is refused, and through "b", where
    // they are kept; which comes first changes with the listing order.
    file("root/c/shared/s.py");
    file("root/c/shared/deep/d.py");
    file("root/a/venv/in.py");
    link("../../c/shared", "root/a/venv/w");
    link("c/shared", "root/b");
    link("../../a", "root/c/shared/up");  // and back through the refusing path
    for (bool reverse : {false, true}) {
        OrderedDisk disk(reverse);
        fs::Substitute in_force(disk);
        const Paths once = graph_kit::walk_files(at("root"), kEntering, {}, graph_kit::Revisits::once);
        EXPECT_THAT(first_ids(once, at("root")),
                    ::testing::UnorderedElementsAre(core::rel(at("root/c/shared/s.py"), at("root")),
                                                    core::rel(at("root/c/shared/deep/d.py"), at("root"))));
    }
    expect_same_ids(kEntering, at("root"));
}

TEST(VenvVerdict, FollowsTheFileTest) {
    // The verdict of a folder decides the file test of every name in it.
    const char* dirs[] = {"", "a", "venv", "a/venv", "a/.venv/b", "a/venvs", "x/Venv", "venv/a"};
    const char* names[] = {"f.py", "venv", "g.PY"};
    std::map<int, std::vector<bool>> by_verdict;
    for (const char* d : dirs) {
        std::vector<bool> accepted;
        for (const char* n : names) accepted.push_back(py_file(core::paths::join(d, n)));
        const auto it = by_verdict.emplace(graph_kit::venv_verdict(d), accepted).first;
        EXPECT_EQ(it->second, accepted) << d;
    }
    EXPECT_EQ(graph_kit::venv_verdict("a/venv"), 1);
    EXPECT_EQ(graph_kit::venv_verdict("venv"), 2);  // no separator before it: the root's own child
}

}  // namespace
