// The token estimate and the symbol excerpts of one file.
#include <optional>
#include <vector>

#include "host/bundrel/bindings.hpp"
#include "host/common/convert.hpp"
#include "packing/estimate.hpp"
#include "packing/excerpts.hpp"
#include "packing/value.hpp"

namespace host::bundrel_bind {

namespace {

// A row of any size, kept exact: the header shows it as the host computes it.
std::optional<core::HostInt> row_of(py::handle span, const char* key) {
    // A span that is not a mapping, a missing key and a value that fails PyLong_Check all give
    // nullopt, leaving the row to the caller's default.
    if (!is_mapping(span)) return std::nullopt;
    py::object v = mapping_get(span, py::str(key), py::none());
    if (!PyLong_Check(v.ptr())) return std::nullopt;  // absent, or not an integer: the default
    return packing::row_value(from_py(v));
}

py::str read_symbol_content(py::object project_root, py::object file_id, py::object functions, py::object max_lines) {
    // The function's name goes into each argument check, so a wrong argument is reported under
    // read_symbol_content.
    const char* fn = "read_symbol_content";
    const std::string root = path_arg(project_root, fn, "project_root");
    const std::string fid = text_arg(file_id, fn, "file_id");
    if (!is_mapping(functions)) wrong_kind(functions, fn, "functions", "dict");
    const std::int64_t budget = int_arg(max_lines, fn, "max_lines");
    std::vector<packing::FunctionSpan> spans;
    // Each item is read as a (name, span) pair; a span missing either row is still kept, with that
    // row left empty.
    for (py::handle name : py::iter(functions.attr("items")())) {
        py::tuple item = py::reinterpret_borrow<py::tuple>(name);
        spans.push_back({text_form(item[0]), row_of(item[1], "line_start"), row_of(item[1], "line_end")});
    }
    std::string out;
    {
        // The files are read with the interpreter's lock released; to_str below runs only after
        // the lock is held again.
        py::gil_scoped_release unlocked;
        out = packing::read_symbol_content(root, fid, spans, budget);
    }
    return to_str(out);
}

}  // namespace

void bind_excerpts(py::module_& m) {
    m.def(
        "estimate_tokens",
        [](py::object text) {
            if (!PyUnicode_Check(text.ptr())) wrong_kind(text, "estimate_tokens", "text", "str");
            // PyUnicode_GET_LENGTH counts characters, not bytes: 10 characters give 10 / 3.2 =
            // 3.125, rounded up to 4.
            return packing::estimate_tokens_of_length(static_cast<std::size_t>(PyUnicode_GET_LENGTH(text.ptr())));
        },
        py::arg("text"), "The token estimate of a text: its length in characters divided by 3.2, rounded up.");
    // With no max_lines given, the row budget is 80.
    m.def("read_symbol_content", &read_symbol_content, py::arg("project_root"), py::arg("file_id"),
          py::arg("functions"), py::arg("max_lines") = 80,
          "The source rows of up to three functions of one file within a budget of rows, each under a header.");
}

}  // namespace host::bundrel_bind
