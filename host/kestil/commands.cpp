// The command-line part of tarvelle.kestil: the action-log reader, the sub-command
// handlers, the parser (the host's own argparse) and main. The handlers look up the
// module's operations and constants when they run, so a caller that replaces one of
// them (scan, load_graph, retrieve, GRAPH_JSON, ...) is obeyed; the texts they print are
// made by the retrieval library.
#include "host/kestil/commands.hpp"

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "host/common/args.hpp"
#include "host/common/convert.hpp"
#include "host/common/graph_json.hpp"
#include "host/common/streams.hpp"
#include "host/kestil/bindings.hpp"
#include "retrieval/action_log.hpp"
#include "retrieval/commands.hpp"

namespace host::kestil_bind {

namespace {

using host::truthy;

// An integer argument as the host's slicing takes it (anything with __index__), held
// to 64 bits: beyond that every cut of a list is the same.
std::int64_t slice_bound(py::handle o) {
    // PyNumber_Index raises TypeError for objects without __index__. So True gives 1, and a float
    // is refused as slicing refuses it.
    PyObject* index = PyNumber_Index(o.ptr());
    if (!index) throw py::error_already_set();
    // Holds the new reference so that it is released on every return path, including the early
    // ones below.
    py::object owned = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
    // Clamps instead of failing: 2**70 gives INT64_MAX and -2**70 gives INT64_MIN.
    if (overflow != 0) return overflow > 0 ? INT64_MAX : INT64_MIN;
    // -1 is also a legitimate value. Only a pending error makes it a failure.
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

// record.get(key, fallback) as text: a missing member gives `fallback`, a present one
// its text form (null as None). A record that is no mapping has no members.
std::string member_text(py::handle record, const char* key, const char* fallback) {
    // Three cases: a real dict is looked up directly, anything with a get method is asked through
    // it, and anything else gives `fallback`.
    py::object value;
    if (PyDict_Check(record.ptr())) {
        // The key is built as a host str, so only text keys match; a record keyed by other objects
        // falls back.
        PyObject* v = host::dict_item(record.ptr(), py::str(key).ptr());
        if (!v) return fallback;
        value = py::reinterpret_borrow<py::object>(v);
    } else if (py::hasattr(record, "get")) {
        value = record.attr("get")(key, py::none());
        // get(key, None) cannot tell a missing member from one stored as None. A None result
        // counts as present only when the record's __contains__ confirms the key. Without
        // __contains__, it is treated as missing and gives `fallback`.
        if (value.is_none() && !(py::hasattr(record, "__contains__") && record.contains(key))) return fallback;
    } else {
        return fallback;
    }
    // A dict member stored as None reaches this line and prints as "None", the same text as the
    // default fallback.
    return text_form(value);
}

// One id text per file record, in iteration order; a record without an id gives "None".
std::vector<std::string> file_ids(py::handle files) {
    std::vector<std::string> out;
    for (py::handle f : files) out.push_back(member_text(f, "id", "None"));
    return out;
}

// Each edge's from, rel and to members, with "None" for any that is missing, in the field order of
// EdgeLine.
std::vector<retrieval::EdgeLine> edge_lines(py::handle edges) {
    std::vector<retrieval::EdgeLine> out;
    for (py::handle e : edges)
        out.push_back({member_text(e, "from", "None"), member_text(e, "rel", "None"), member_text(e, "to", "None")});
    return out;
}

// Looked up through the host's pathlib, so the path is made absolute and its links are resolved as
// the host would do it.
py::object resolved_path(py::handle text) {
    return py::module_::import("pathlib").attr("Path")(text).attr("resolve")();
}

void print_output(const retrieval::CommandOutput& r) {
    // Error text goes out before the normal output, and an empty part writes nothing to its
    // stream.
    if (!r.err.empty()) host::write_stderr(r.err);
    if (!r.out.empty()) host::write_stdout(r.out);
}

int cmd_scan(py::module_ m, py::handle args) {
    // The root is resolved before it is checked. A rejected root returns status 1 before any scan
    // runs or anything is written.
    py::object root = resolved_path(args.attr("root"));
    if (!host::scan_root_ok(host::fspath(root))) return 1;
    py::object graph = m.attr("scan")(root);
    // Called after the scan but before the write. It runs even when --out points elsewhere.
    m.attr("ensure_data_dir")();
    py::object out_arg = args.attr("out");
    // The parser's --out default is already str(GRAPH_JSON). This fallback only matters when --out
    // is given as an empty string, which then means the module's current GRAPH_JSON.
    py::object out = truthy(out_arg) ? resolved_path(out_arg) : m.attr("GRAPH_JSON");
    // As load_graph stores it: a reader never sees half a graph.
    host::refusing_unsafe_outputs([&] { host::graph_json::store(host::fspath(out), graph); });
    // The counts are read by subscripting the returned graph, so a scan that returns no node_count
    // or edge_count raises KeyError after the file is already written.
    host::write_stdout(
        retrieval::scan_report(text_form(graph["node_count"]), text_form(graph["edge_count"]), host::fspath(out)));
    return 0;
}

int cmd_retrieve(py::module_ m, py::handle args) {
    py::object graph = m.attr("load_graph")();
    py::object query = args.attr("query");
    // The arguments are positional (graph, query, top_files, top_edges). The result must expose
    // files and edges as attributes.
    py::object result = m.attr("retrieve")(graph, query, args.attr("top_files"), args.attr("top_edges"));
    py::object files = result.attr("files"), edges = result.attr("edges");
    // JSON mode converts the whole file and edge records. Text mode uses only each file's id and
    // each edge's three members.
    if (truthy(args.attr("json")))
        host::write_stdout(retrieval::retrieve_json(text_form(query), host::from_py(files), host::from_py(edges)));
    else
        host::write_stdout(retrieval::retrieve_text(text_form(query), file_ids(files), edge_lines(edges)));
    return 0;
}

int cmd_prime(py::module_ m, py::handle args) {
    py::object graph = m.attr("load_graph")();
    std::optional<std::string> env_query;
    // An unset variable leaves env_query empty; a set but empty one is still passed on.
    py::object env = py::module_::import("os").attr("environ").attr("get")("KESTIL_QUERY");
    if (!env.is_none()) env_query = host::utf8_lenient(env);
    py::object option = args.attr("query");
    // An empty or missing --query reaches prime_query as "", which then chooses between it and the
    // environment's value.
    const std::string query = retrieval::prime_query(truthy(option) ? text_form(option) : "", env_query);
    // The chosen query is passed back to the host's retrieve as a str, so a replaced retrieve sees
    // the same text that the prime block prints.
    py::object result = m.attr("retrieve")(graph, host::to_str(query), args.attr("top_files"), args.attr("top_edges"));
    // Looked up on the module with limit as a keyword, so a replacement must accept limit=.
    py::object rows = m.attr("read_action_events")(py::arg("limit") = args.attr("recent_actions"));
    std::vector<retrieval::ActionLine> actions;
    for (py::handle row : rows)
        actions.push_back({member_text(row, "kind", "unknown"), member_text(row, "summary", "")});
    host::write_stdout(
        retrieval::prime_block(query, file_ids(result.attr("files")), edge_lines(result.attr("edges")), actions));
    return 0;
}

int cmd_action_log(py::module_ m, py::handle args) {
    // Called before ACTION_LOG is read, so the log's folder handling happens before any append.
    m.attr("ensure_data_dir")();
    const std::string log = host::fspath(m.attr("ACTION_LOG"));
    const std::string kind = text_arg(args.attr("kind"), "cmd_action_log", "kind");
    const std::string summary = text_arg(args.attr("summary"), "cmd_action_log", "summary");
    py::object meta = args.attr("meta");
    // An empty --meta (the default) is passed as an empty text rather than being converted.
    const std::string meta_text = truthy(meta) ? text_arg(meta, "cmd_action_log", "meta") : "";
    const retrieval::CommandOutput r =
        retrieval::action_log_command(log, kind, summary, meta_text, std::chrono::system_clock::now());
    print_output(r);
    // The library's status becomes the command's own status, for example 2 for a --meta that is
    // not a JSON object.
    return r.status;
}

int cmd_stats(py::module_ m, py::handle args) {
    const retrieval::CommandOutput r =
        retrieval::stats_command(host::fspath(m.attr("TOKEN_LOG")), truthy(args.attr("json")));
    print_output(r);
    return r.status;
}

py::object read_action_events(py::module_ m, py::handle limit) {
    // Goes through slice_bound, so limit=True acts as 1 and a huge limit clamps instead of
    // overflowing.
    const std::int64_t bound = slice_bound(limit);
    const std::vector<core::Json> rows = retrieval::read_action_events(host::fspath(m.attr("ACTION_LOG")), bound);
    // Pre-sized and filled by index, so the list keeps the order returned by the library.
    py::list out(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = host::to_py(rows[i]);
    return out;
}

py::object build_parser(py::module_ m) {
    py::object argparse = py::module_::import("argparse");
    // builtins.int as the type makes argparse convert these options, and a non-integer text
    // becomes a usage error.
    py::object int_type = py::module_::import("builtins").attr("int");
    py::object parser = argparse.attr("ArgumentParser")(py::arg("description") = "Nimbrel starter CLI");
    // required=true makes a command line without a sub-command a usage error (SystemExit 2).
    py::object sub = parser.attr("add_subparsers")(py::arg("dest") = "cmd", py::arg("required") = true);

    py::object scan = sub.attr("add_parser")("scan", py::arg("help") = "Scan project and build info graph");
    // The defaults are str() of the constants when the parser is built, so replacing DEFAULT_ROOT
    // or GRAPH_JSON later leaves an existing parser's defaults unchanged.
    scan.attr("add_argument")("--root", py::arg("default") = py::str(m.attr("DEFAULT_ROOT")),
                              py::arg("help") = "Project root to scan");
    scan.attr("add_argument")("--out", py::arg("default") = py::str(m.attr("GRAPH_JSON")),
                              py::arg("help") = "Output graph JSON");
    // Stores the handler object bound on the module when the parser is built. main then calls
    // whichever cmd_scan was in place at that moment.
    scan.attr("set_defaults")(py::arg("func") = m.attr("cmd_scan"));

    py::object ret = sub.attr("add_parser")("retrieve", py::arg("help") = "Retrieve relevant files/edges for a query");
    ret.attr("add_argument")("--query", py::arg("required") = true, py::arg("help") = "Natural language task/query");
    ret.attr("add_argument")("--top-files", py::arg("type") = int_type, py::arg("default") = 20);
    ret.attr("add_argument")("--top-edges", py::arg("type") = int_type, py::arg("default") = 40);
    ret.attr("add_argument")("--json", py::arg("action") = "store_true");
    ret.attr("set_defaults")(py::arg("func") = m.attr("cmd_retrieve"));

    py::object prime = sub.attr("add_parser")("prime", py::arg("help") = "Output compact context for Claude hooks");
    prime.attr("add_argument")("--query", py::arg("default") = "", py::arg("help") = "Current query/task");
    prime.attr("add_argument")("--top-files", py::arg("type") = int_type, py::arg("default") = 12);
    prime.attr("add_argument")("--top-edges", py::arg("type") = int_type, py::arg("default") = 20);
    prime.attr("add_argument")("--recent-actions", py::arg("type") = int_type, py::arg("default") = 8);
    prime.attr("set_defaults")(py::arg("func") = m.attr("cmd_prime"));

    py::object action = sub.attr("add_parser")("action", py::arg("help") = "Action graph operations");
    py::object action_sub = action.attr("add_subparsers")(py::arg("dest") = "action_cmd", py::arg("required") = true);
    py::object log = action_sub.attr("add_parser")("log", py::arg("help") = "Append action event");
    log.attr("add_argument")("--kind", py::arg("required") = true, py::arg("help") = "Action kind");
    log.attr("add_argument")("--summary", py::arg("default") = "", py::arg("help") = "Short action summary");
    log.attr("add_argument")("--meta", py::arg("default") = "", py::arg("help") = "JSON object metadata");
    log.attr("set_defaults")(py::arg("func") = m.attr("cmd_action_log"));

    py::object stats = sub.attr("add_parser")("stats", py::arg("help") = "Token usage stats");
    stats.attr("add_argument")("--json", py::arg("action") = "store_true");
    stats.attr("set_defaults")(py::arg("func") = m.attr("cmd_stats"));
    return parser;
}

// Usage errors and help requests leave parse_args as the host's SystemExit (status 2
// and 0) and pass through here untouched; so does any error of a handler.
py::object main_command(py::module_ m) {
    // build_parser is looked up on the module, so a replacement is obeyed. parse_args with no
    // arguments reads sys.argv[1:].
    py::object args = m.attr("build_parser")().attr("parse_args")();
    // Every sub-command sets func, so this names the chosen handler; its return value is the
    // status.
    py::object status = args.attr("func")(args);
    // int(status): a bool or any number becomes a plain int.
    PyObject* as_int = PyNumber_Long(status.ptr());
    if (!as_int) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(as_int);
}

}  // namespace

void bind_commands(py::module_& m) {
    // Each lambda captures this module handle and passes it to its handler, so the handlers read
    // the module's attributes on every call.
    py::module_ mod = m;
    m.def(
        "read_action_events", [mod](py::handle limit) { return read_action_events(mod, limit); }, py::arg("limit") = 8,
        "The rows of the action log, the last `limit` of them (0: all; negative: all but the first |limit|).");
    m.def(
        "cmd_scan", [mod](py::handle args) { return cmd_scan(mod, args); }, py::arg("args"),
        "Scan --root, write the graph to --out and report.");
    m.def(
        "cmd_retrieve", [mod](py::handle args) { return cmd_retrieve(mod, args); }, py::arg("args"),
        "Print the files and relations retrieved for --query, as text or JSON.");
    m.def(
        "cmd_prime", [mod](py::handle args) { return cmd_prime(mod, args); }, py::arg("args"),
        "Print the prime block: rules, focus, files, relations and the action trail.");
    m.def(
        "cmd_action_log", [mod](py::handle args) { return cmd_action_log(mod, args); }, py::arg("args"),
        "Append one event to the action log; 2 when --meta is no JSON object.");
    m.def(
        "cmd_stats", [mod](py::handle args) { return cmd_stats(mod, args); }, py::arg("args"),
        "Print the token-usage statistics, as text or JSON.");
    m.def(
        "build_parser", [mod]() { return build_parser(mod); }, "A new parser of the command line.");
    m.def(
        "main", [mod]() { return main_command(mod); }, "Parse sys.argv, run the sub-command, return its status.");
}

}  // namespace host::kestil_bind
