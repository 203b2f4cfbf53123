// Session attention and the verdict: decay thresholds, the reading of times and files,
// the data-directory search, target matching, the sort and the warning text.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "agent/guard_attention.hpp"
#include "agent/guard_values.hpp"
#include "core/paths.hpp"
#include "tests/core/scratch_tree.hpp"
#include "tests/kit/portable.hpp"

namespace {

using namespace agent::guard;
using core::Json;

// A fixed "now", in seconds, handed to build_attention, age_text and verdict alike, so that each
// age written as NOW minus a number is exact and no test depends on the clock.
constexpr std::int64_t NOW = 1'700'000'000;

// The "ts" key is left out when the given time is null, so a null here means an action with no
// time at all, not one whose time is null.
Json act(const std::string& kind, const Json& file, const Json& ts) {
    Json a = {{"kind", kind}, {"payload", {{"file", file}}}};
    if (!ts.is_null()) a["ts"] = ts;
    return a;
}

Json doc(std::vector<Json> actions) { return {{"actions", actions}}; }

// Each file at risk as its path and record, so that a test names which entry matched.
using Match = std::tuple<std::string, double, std::int64_t, std::int64_t, core::HostInt>;
// Flattens each AtRisk into a tuple so that EXPECT_EQ can compare whole lists and print which
// entry matched with which record.
std::vector<Match> matched(const std::vector<AtRisk>& found) {
    std::vector<Match> out;
    for (const auto& f : found) out.emplace_back(f.path, f.rec.score, f.rec.reads, f.rec.edits, f.rec.last_ts);
    return out;
}

// The score of the first entry, or 0.0 when no entry came out; every caller passes actions on the
// single file "a", so the first entry is the only one.
double score_of(std::vector<Json> actions) {
    const auto m = build_attention(doc(std::move(actions)), NOW);
    return m.empty() ? 0.0 : m[0].rec.score;
}

// Each pair of rows pins one boundary, one step apart: a lone register_edit one hour old against
// one second older, edit_observation at 1158 s against 1159 s, two reads against one, four cache
// hits against three. Times ahead of NOW are clamped to NOW.
TEST(GuardAttention, DecayThresholds) {
    struct Row {
        std::vector<Json> actions;
        bool at_risk;
    };
    const std::vector<Row> rows = {
        {{act("register_edit", "a", NOW - 3600)}, true},
        {{act("register_edit", "a", NOW - 3601)}, false},
        {{act("edit_observation", "a", NOW - 1158)}, true},
        {{act("edit_observation", "a", NOW - 1159)}, false},
        {{act("read", "a", NOW), act("read", "a", NOW)}, true},
        {{act("read", "a", NOW)}, false},
        {std::vector<Json>(4, act("read_cache_hit", "a", NOW)), true},
        {std::vector<Json>(3, act("read_cache_hit", "a", NOW)), false},
        {{act("register_edit", "a", NOW + 60)}, true},  // the future counts as now
        {{act("read", "a", NOW + 3600)}, false},        // 2, where an hour ahead unclamped would be 4
    };
    // The comparison is >=, so a score equal to ATTENTION_THRESHOLD counts as at risk; the 3600 s
    // row, which scores exactly 4.0, sits on that boundary.
    for (const auto& r : rows) {
        EXPECT_EQ(score_of(r.actions) >= ATTENTION_THRESHOLD, r.at_risk) << Json(r.actions).dump();
    }
    EXPECT_DOUBLE_EQ(score_of({act("register_edit", "a", NOW - 3600)}), 4.0);
    EXPECT_DOUBLE_EQ(score_of({act("read", "a", NOW + 3600)}), 2.0);
}

// Each row maps one "ts" to the last_ts the host would read: false and the empty string give 0,
// true gives 1, floats truncate (NOW - 7.9 is 1699999992.1, so NOW - 8), and strings may carry
// spaces, underscores, a plus sign or non-ASCII digits. Large values are kept exactly, 1e30 as its
// exact double, and a negative time leaves last_ts at 0.
TEST(GuardAttention, TimesAsTheHostReadsThem) {
    struct Row {
        Json ts;
        core::HostInt last_ts;
    };
    const std::vector<Row> rows = {{nullptr, 0},
                                   {false, 0},
                                   {0, 0},
                                   {"", 0},
                                   {true, 1},
                                   {NOW - 7.9, NOW - 8},
                                   {" 1_700_000_000\n", NOW},
                                   {"+12", 12},
                                   {"\u0661\u0662", 12},
                                   {Json::array(), 0},
                                   // unbounded, as the host's int: no saturation
                                   {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
                                   {core::big_int("1000000000000000000000000000000"),
                                    *core::HostInt::from_decimal("1000000000000000000000000000000")},
                                   {1e30, *core::HostInt::from_decimal("1000000000000000019884624838656")},
                                   {"-99999999999999999999", 0}};
    for (const auto& r : rows) {
        const auto m = build_attention(doc({act("read", "a", r.ts)}), NOW);
        // Whatever form the time takes, the action still yields one entry and counts as one read.
        ASSERT_EQ(m.size(), 1u) << r.ts.dump();
        EXPECT_EQ(m[0].rec.last_ts, r.last_ts) << r.ts.dump();
        EXPECT_EQ(m[0].rec.reads, 1) << r.ts.dump();
    }
    // Truncation is toward zero: -7.9 gives -7, not -8.
    EXPECT_EQ(host_int(-7.9), -7);
    // The double 1e300 becomes the exact integer it holds, all of its digits, not the rounded
    // decimal.
    EXPECT_EQ(host_int(Json(1e300)).str(),
              "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137"
              "508044786404370444383288387817694252323536043057564479218478670698284838720092657580373783"
              "023379478809005936895323497079994508111903896764088007465274278014249457925878882005684283"
              "8115669472196386865459400540160");
    // 4301 digits is one past the limit this test relies on, so parsing throws Unusable instead of
    // building the number.
    EXPECT_THROW(host_int(Json(std::string(4301, '1'))), Unusable);  // beyond the host's digit limit
    // Without a time an action counts but adds practically nothing.
    EXPECT_LT(score_of({act("register_edit", "a", nullptr)}), 1e-300 + 1e-9);
    // The control character is written as its own literal so that "12" is not read as part of the
    // \x escape.
    for (const Json& bad : {Json("abc"), Json("1.5"),
                            Json("\x1c"
                                 "12"),
                            Json::array({1}), Json({{"a", 1}})}) {
        EXPECT_THROW(build_attention(doc({act("read", "a", bad)}), NOW), Unusable) << bad.dump();
    }
}

// Only the exact lower-case kinds read, register_edit and edit_observation count; "write", "READ",
// an empty kind or file, and a missing or null payload are all skipped. "./b" stays an entry apart
// from "b", and the edit_observation at NOW - 10 adds an edit to "b" without lowering its last_ts
// below NOW.
TEST(GuardAttention, WhichActionsCountAndInWhatOrder) {
    const auto m = build_attention(doc({act("read", "b", NOW),
                                        act("write", "a", NOW),
                                        act("", "a", NOW),
                                        act("read", "", NOW),
                                        {{"kind", "read"}},
                                        {{"kind", "read"}, {"payload", nullptr}},
                                        act("register_edit", "./b", NOW),
                                        act("edit_observation", "b", NOW - 10),
                                        act("READ", "c", NOW),
                                        // skipped before its payload is looked at
                                        {{"kind", "other"}, {"payload", "not an object"}},
                                        // a false kind is "", whatever its type
                                        {{"kind", Json::array()}, {"payload", {{"file", "b"}}}},
                                        {{"kind", Json::object()}, {"payload", {{"file", "b"}}}},
                                        {{"kind", 0}, {"payload", {{"file", "b"}}}}}),
                                   NOW);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].file, "b");
    EXPECT_EQ(m[0].rec.reads, 1);
    EXPECT_EQ(m[0].rec.edits, 1);
    EXPECT_EQ(m[0].rec.last_ts, NOW);
    EXPECT_EQ(m[1].file, "./b");
    // A document with no actions, or with null actions, gives no entries rather than an error.
    EXPECT_TRUE(build_attention(Json::object(), NOW).empty());
    EXPECT_TRUE(build_attention({{"actions", nullptr}}, NOW).empty());
    // Unlike the skipped "other" action above, a counted kind with a payload that is not an object
    // throws, as do a non-object document, non-object actions, a non-empty array as the kind and a
    // file that is no text.
    for (const Json& bad :
         {Json::array(), Json({{"actions", {1}}}), Json({{"actions", "ab"}}),
          Json({{"actions", {{{"kind", "read"}, {"payload", "x"}}}}}), Json({{"actions", {{{"kind", {"read"}}}}}}),
          doc({act("read", Json::array({"a"}), NOW)})}) {
        EXPECT_THROW(build_attention(bad, NOW), Unusable) << bad.dump();
    }
}

// The age is the difference in seconds over 60, rounded half to even: 90 s is 1.5 and gives 2, 150
// s is 2.5 and also gives 2, 30 s is 0.5 and gives 0. Future times give negative minutes, and a
// last_ts of 0 gives "?".
TEST(GuardAttention, AgeInWholeMinutesHalvesToEven) {
    EXPECT_EQ(age_text(NOW, NOW - 90), "2");
    EXPECT_EQ(age_text(NOW, NOW - 150), "2");
    EXPECT_EQ(age_text(NOW, NOW - 30), "0");
    EXPECT_EQ(age_text(NOW, NOW + 150), "-2");
    EXPECT_EQ(age_text(NOW, NOW + 60), "-1");
    EXPECT_EQ(age_text(NOW, NOW - 720), "12");
    EXPECT_EQ(age_text(NOW, 0), "?");
    // The host's exact difference and correctly rounded quotient, at any size.
    EXPECT_EQ(age_text(NOW, std::numeric_limits<std::int64_t>::max()), "-153722867252579584");
    EXPECT_EQ(age_text(NOW, *core::HostInt::from_decimal("1000000000000000000000000000000")),
              "-16666666666666666704873979904");
    // A difference of about 10^400 seconds throws Unusable instead of producing text.
    EXPECT_THROW(age_text(NOW, *core::HostInt::from_decimal("-1" + std::string(400, '0'))), Unusable);
}

// Builds one file at risk from its path and its score, reads, edits and last time, in that order.
AtRisk risk(const std::string& path, double score, std::int64_t reads, std::int64_t edits, std::int64_t last) {
    return AtRisk{path, Attention{score, reads, edits, last}};
}

// No files gives status 0. Hard mode with a listed file edited twice gives status 2 and the HARD
// BLOCK text, and soft mode gives status 1. A count of zero reads drops the "read" part, and a
// last time of 0 shows "?".
TEST(GuardAttention, VerdictAndWarningText) {
    EXPECT_EQ(verdict({}, true, "x", NOW).status, 0);
    const Verdict hard = verdict({risk("src/app.py", 20, 3, 2, NOW - 720)}, true, "bash: rm -rf src/app.py", NOW);
    EXPECT_EQ(hard.status, 2);
    EXPECT_EQ(hard.text,
              "Tarvelle Halberk [HARD BLOCK]\n"
              "Operation: bash: rm -rf src/app.py\n"
              "\n"
              "The following high-attention files will be affected:\n"
              "\n"
              "  src/app.py  [read 3\u00d7, edited 2\u00d7, last touched 12 min ago]\n"
              "\n"
              "This operation cannot be undone.\n"
              "Please type 'yes, proceed' to confirm, or rephrase your request.\n"
              "\n"
              "  (To bypass: set KESTIL_HALBERK=0 in your environment)");
    const Verdict soft = verdict({risk("a", 5, 0, 3, 0)}, false, "Write", NOW);
    EXPECT_EQ(soft.status, 1);
    EXPECT_NE(soft.text.find("Tarvelle Halberk [WARNING]\nOperation: Write\n"), std::string::npos);
    EXPECT_NE(soft.text.find("  a  [edited 3\u00d7, last touched ? min ago]\n"), std::string::npos);
    EXPECT_NE(soft.text.find("undone.\nPlease confirm with the user before proceeding.\n\n  (To"), std::string::npos);
    // A hard call whose listed files have one edit each only warns.
    EXPECT_EQ(verdict({risk("a", 5, 1, 1, NOW), risk("b", 5, 0, 1, NOW)}, true, "x", NOW).status, 1);
    // Five at risk: four lines, highest first, equal scores in target order, and the
    // edits of the fifth do not count.
    const Verdict five = verdict({risk("p1", 4, 2, 0, NOW), risk("p2", 9, 2, 0, NOW), risk("p3", 4, 2, 0, NOW),
                                  risk("p4", 8, 2, 0, NOW), risk("p5", 4, 0, 5, NOW)},
                                 true, "x", NOW);
    // Status 1 even though p5 has five edits: only the four listed lines decide, sorted by score
    // with ties kept in input order (p1 before p3).
    EXPECT_EQ(five.status, 1);
    const auto at = [&](const char* p) { return five.text.find(std::string("  ") + p + "  ["); };
    EXPECT_LT(at("p2"), at("p4"));
    EXPECT_LT(at("p4"), at("p1"));
    EXPECT_LT(at("p1"), at("p3"));
    EXPECT_EQ(at("p5"), std::string::npos);
}

// Restores the folder saved by enter before Tree::TearDown runs, so the scratch tree is never
// removed while it is still the current folder.
class GuardProject : public scratch::Tree {
protected:
    void TearDown() override {
        if (!old_cwd.empty()) {
            EXPECT_TRUE(kit::set_current_folder(old_cwd));
        }
        Tree::TearDown();
    }
    // Meant to be called at most once per test: a second call would save the folder the first one
    // entered, and teardown would return there instead.
    void enter(const std::string& rel) {
        old_cwd = kit::current_folder();
        ASSERT_TRUE(kit::set_current_folder(at(rel)));
    }
    std::string old_cwd;
};

// The search walks up from each target's folder to the first .nimbrel that holds
// chat_action_graph.json. The first target that finds one decides, relative targets start from the
// current folder, and a target under no project falls back to a search from the current folder.
TEST_F(GuardProject, DataDirectorySearch) {
    file("proj/.nimbrel/chat_action_graph.json", "{}");
    folder("proj/sub/.nimbrel");  // passed over: no chat action graph in it
    folder("proj/sub/deep");
    file("other/.nimbrel/chat_action_graph.json", "{}");
    folder("elsewhere");
    EXPECT_EQ(find_data_dir({at("proj/sub/deep/x.py")}, ""), at("proj/.nimbrel"));
    // The first target's project serves both.
    EXPECT_EQ(find_data_dir({at("other/a"), at("proj/sub/b")}, ""), at("other/.nimbrel"));
    enter("proj/sub/deep");
    EXPECT_EQ(find_data_dir({"../../../other/x"}, ""), at("other/.nimbrel"));
    EXPECT_EQ(find_data_dir({"/nonexistent/a/b"}, ""), at("proj/.nimbrel"));  // then the current directory
    // The variable is taken as is, not tested.
    EXPECT_EQ(find_data_dir({at("proj/x")}, "rel//dir/"), core::paths::normalize("rel/dir"));
}

// The first entry whose path equals the target decides, even when a later equal entry scores
// higher: at score 1.0 "./src/a.py" hides the 9.0 of "src/a.py" and nothing is at risk. At 4.0 it
// matches once for each spelling of the target, so duplicates are kept.
TEST_F(GuardProject, FirstEqualEntryDecides) {
    file("proj/src/a.py");
    const std::string root = at("proj");
    std::vector<AttentionEntry> m = {{"./src/a.py", true, {1.0, 1, 0, NOW}},
                                     {"src/a.py", true, {9.0, 0, 2, NOW - 1}},
                                     {"src/b.py", true, {7.0, 0, 3, NOW - 2}}};
    EXPECT_TRUE(match_targets({at("proj/src/a.py")}, root, m).empty());
    m[0].rec.score = 4.0;
    const Match a{"./src/a.py", 4.0, 1, 0, NOW}, b{"src/b.py", 7.0, 0, 3, NOW - 2};
    EXPECT_EQ(matched(match_targets({at("proj/src/a.py"), at("proj/src//a.py")}, root, m)), (std::vector{a, a}));
    enter("proj/src");
    // Targets are resolved from the current folder proj/src; "c.py" has no entry and adds nothing.
    EXPECT_EQ(matched(match_targets({"b.py", "../src/b.py", "c.py"}, root, m)), (std::vector{b, b}));
    // A file that is no text stops matching once it is reached.
    m.insert(m.begin() + 1, AttentionEntry{"", false, {}});
    // "a.py" matches at index 0 before the inserted non-text entry is reached; "b.py" has to pass
    // it and throws.
    EXPECT_EQ(matched(match_targets({"a.py"}, root, m)), std::vector{a});
    EXPECT_THROW(match_targets({"b.py"}, root, m), Unusable);
}

TEST_F(GuardProject, LinksAndHomeResolveOnBothSides) {
    KIT_SKIP_WITHOUT_LINKS();
    file("proj/real/a.py");
    link(at("proj/real"), "proj/alias");
    const std::vector<AttentionEntry> m = {{"alias/a.py", true, {8.0, 0, 1, NOW}}};
    const std::vector<Match> alias = {{"alias/a.py", 8.0, 0, 1, NOW}};
    // Both the target and the entry, taken relative to the root, are resolved through the link, so
    // the real path matches the "alias" entry.
    EXPECT_EQ(matched(match_targets({at("proj/real/a.py")}, at("proj"), m)), alias);
    // A link as the last component, a parent step, a loop, and many files under one
    // directory: each entry matches exactly the target its full resolution names.
    link(at("proj/real/a.py"), "proj/leaf.py");
    link(at("proj/loop"), "proj/loop");
    file("proj/real/b.py");
    const std::vector<AttentionEntry> several = {{"leaf.py", true, {8.0, 0, 1, NOW}},
                                                 {"real/../real/b.py", true, {8.0, 0, 2, NOW}},
                                                 {"loop/c.py", true, {8.0, 0, 3, NOW}},
                                                 {"real/c.py", true, {8.0, 0, 4, NOW}}};
    // The loop's entry falls back to its own text, a relative path that equals no target.
    EXPECT_EQ(matched(match_targets({at("proj/real/a.py"), at("proj/real/b.py"), "loop/c.py", at("proj/real/c.py")},
                                    at("proj"), several)),
              (std::vector<Match>{
                  {"leaf.py", 8.0, 0, 1, NOW}, {"real/../real/b.py", 8.0, 0, 2, NOW}, {"real/c.py", 8.0, 0, 4, NOW}}));
    // With HOME set to the project, "~/real/a.py" expands and resolves to the same file as the
    // alias entry.
    kit::set_env("HOME", at("proj").c_str());
    EXPECT_EQ(matched(match_targets({"~/real/a.py"}, at("proj"), m)), alias);
    // An unknown user's "~" prefix is left as written.
    EXPECT_EQ(normalize_target("~nosuchuser_zz/x"), "~nosuchuser_zz/x");
    // A start that cannot be resolved (a loop, a user without a home) is passed over;
    // the other targets and the current directory are still searched.
    file("other/.nimbrel/chat_action_graph.json", "{}");
    enter("proj");
    EXPECT_EQ(find_data_dir({"loop/c.py", "~nosuchuser_zz/x", at("other/a")}, ""), at("other/.nimbrel"));
    file("proj/.nimbrel/chat_action_graph.json", "{}");
    // With only an unresolvable target left, the search from the current folder proj finds proj's
    // own data directory.
    EXPECT_EQ(find_data_dir({"loop/c.py"}, ""), at("proj/.nimbrel"));
}

}  // namespace
