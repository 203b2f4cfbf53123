// The parse budget against large valid files: a file of each grammar, close to the
// largest a scan reads and as dense in parse steps as real generated or minified code
// gets (a parser's tables, a bundle's arrays), is parsed by its syntax tree whole and
// never handed to the patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/kit/file_source.hpp"
#include "graph/vorlane_ast/dispatch.hpp"
#include "graph/vorlane_ast/syntax.hpp"
#include "tests/graph/vorlane_ast/ast_support.hpp"

namespace {

using V = std::vector<std::string>;

struct LargeFile {
    const char* ext;
    std::string head;  // imports and a first symbol
    std::string row;   // repeated, each '#' a number that changes from row to row
    std::string tail;  // a last symbol
    V symbols;         // the names the tree finds
};

// head, then rows up to just under the size a scan reads at most, then tail.
std::string text_of(const LargeFile& f) {
    std::string out = f.head;
    const std::size_t room = graph_kit::MAX_FILE_BYTES - f.tail.size() - f.row.size() - 64;
    for (int i = 0; out.size() < room; ++i) {
        std::string r = f.row;
        for (std::size_t p; (p = r.find('#')) != std::string::npos;) r.replace(p, 1, std::to_string(i % 97));
        out += r;
    }
    return out + f.tail;
}

const std::vector<LargeFile> kFiles = {
    {".py",
     "import os\nfrom .lex import tokens\n\ndef parse(text):\n    return text\n\n_lr_action_items = {",
     "'T#':([0,2,5,7,#,11,13,],[3,-4,6,-8,-#,9,-2,]),",
     "}\n\ndef p_last(p):\n    p[0] = p[1]\n",
     {"parse", "p_last"}},
    {".js",
     "import a from './a';\nexport function start(e) { return e; }\n!function(e){",
     "e[#]=[#,-1,2,-#,5,7,-8,13,-21,34];",
     "}({});\nexport function stop(e) { return e; }\n",
     {"start", "stop"}},
    {".ts",
     "import { a } from './a';\nexport function start(e: number[][]): void {}\nexport const T: number[][] = [",
     "[#,-1,2,-#,5,7,-8,13,-21,34],",
     "];\nexport function stop(): number { return 0; }\n",
     {"start", "stop"}},
    {".tsx",
     "import { a } from './a';\nexport function Start() { return <i />; }\nexport const T = [",
     "[#,-1,2,-#,5,7,-8,13,-21,34],",
     "];\nexport function Stop() { return <b>{T.length}</b>; }\n",
     {"Start", "Stop"}},
    {".go",
     "package m\n\nimport \"fmt\"\n\nfunc Start() { fmt.Println() }\n\nfunc table() {\n",
     "\tx = f(a.b[#], g(#, h), -#)\n",
     "}\n\nfunc Stop() {}\n",
     {"Start", "table", "Stop"}},
};

const TSLanguage* language_of(const vorlane_ast::Languages& l, const std::string& ext) {
    if (ext == ".py") return l.py;
    if (ext == ".js") return l.js;
    if (ext == ".ts") return l.ts;
    if (ext == ".tsx") return l.tsx;
    return l.go;
}

TEST(ParseBudget, LargeDenseValidFilesAreParsedByTheirTree) {
    const auto all = ast_support::all_languages();
    for (const LargeFile& f : kFiles) {
        const std::string text = text_of(f);
        ASSERT_LE(text.size(), graph_kit::MAX_FILE_BYTES);
        ASSERT_GT(text.size(), graph_kit::MAX_FILE_BYTES - 1000);
        const vorlane_ast::SyntaxTree tree(language_of(all, f.ext), text);
        if (!tree.parsed()) {
            ADD_FAILURE() << f.ext << ": given up after " << tree.progress_reports() << " reports";
            continue;
        }
        EXPECT_FALSE(ts_node_has_error(tree.root())) << f.ext;
        EXPECT_EQ(ts_node_end_byte(tree.root()), text.size()) << f.ext;

        int fallbacks = 0;
        const vorlane_ast::SymbolFallback fallback = [&](std::string_view, std::string_view, std::string_view) {
            ++fallbacks;
            return graph_kit::Symbols{};
        };
        const vorlane_ast::FileFacts facts = vorlane_ast::extract_file(all, text, "f", f.ext, true, fallback);
        EXPECT_EQ(fallbacks, 0) << f.ext;
        V names;
        for (const auto& s : facts.symbols) names.push_back(s.name);
        EXPECT_EQ(names, f.symbols) << f.ext;
        EXPECT_FALSE(facts.edges.empty()) << f.ext;
    }
}

}  // namespace
