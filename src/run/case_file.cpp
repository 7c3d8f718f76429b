// The one file that sees toml++ (header-only, its errors as values). Its
// numbers go through std::from_chars and it formats nothing, so that no
// stream or locale of the C++ library joins the program: their start-up
// would cost every run. Its SIMD paths stay out: a case file is small, and
// the fuzzing build (clang) must not meet GCC's intrinsics headers, which
// share a folder with libbacktrace's.
//
// toml++ 3.3.0 asserts some of what it then checks and reports as a parse
// error (a table header that starts "[=" trips an assertion in parse_key):
// its assertions are left out, so that such text is the parse error it is
// in every build, the fuzzing build's included.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_SIMD 0
#define TOML_ASSERT(expr) static_cast<void>(0)
#define TOML_FLOAT_CHARCONV 1
#define TOML_ENABLE_FORMATTERS 0
#include "run/case_file.hpp"

#include <optional>
#include <string>

#include <toml++/toml.h>

namespace vaultmix {
namespace {

SourcePlace place_of(const toml::source_region& r) {
    return {static_cast<int>(r.begin.line), static_cast<int>(r.begin.column)};
}

CaseEntry entry_of(const toml::node& node, std::string section, int release, std::string_view name) {
    CaseEntry e;
    e.section = std::move(section);
    e.release = release;
    e.name = name;
    e.at = place_of(node.source());
    if (const auto* s = node.as_string()) {
        e.kind = EntryKind::text;
        e.text = s->get();
    } else if (const auto* i = node.as_integer()) {
        e.kind = EntryKind::number;
        e.number = static_cast<double>(i->get());
    } else if (const auto* f = node.as_floating_point()) {
        e.kind = EntryKind::number;
        e.number = f->get();
    }
    return e;
}

void scan_table(const toml::table& table, const std::string& section, int release, CaseScan& scan) {
    for (auto&& [key, node] : table) {
        scan.entries.push_back(entry_of(node, section, release, key.str()));
    }
}

void scan_releases(const toml::node& node, const toml::key& key, CaseScan& scan) {
    const toml::array* list = node.as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
        scan.problems.push_back({place_of(key.source()), "release",
                                 "each release is a table of its own: write [[release]] above its keys"});
        return;
    }
    int n = 0;
    for (const toml::node& item : *list) {
        ++n;
        scan.releases_at.push_back(place_of(item.source()));
        scan_table(*item.as_table(), "release", n, scan);
    }
}

// Where a byte of 0x80 or above stands outside every string and comment:
// TOML allows none there, and toml++ 3.3.0 classifies some such characters
// (U+00A1 to U+0499 among them: a degree sign after a bare number) by
// reaching code it marks unreachable. Found first, they never reach it.
// Strings are followed as TOML writes them (basic and literal, one line or
// three quotes), a backslash escaping in basic ones; an unclosed one ends
// at the line's end, where the parser will say so.
std::optional<SourcePlace> non_ascii_outside_strings(std::string_view t) {
    SourcePlace at{1, 1};
    std::size_t i = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte-order mark, which TOML allows
    const auto step = [&] {
        if (t[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            ++at.column;
        }
        ++i;
    };
    while (i < t.size()) {
        const char c = t[i];
        if (static_cast<unsigned char>(c) >= 0x80) return at;
        if (c == '#') {
            while (i < t.size() && t[i] != '\n') step();
        } else if (c == '"' || c == '\'') {
            const bool triple = t.substr(i, 3) == std::string(3, c);
            const std::string close(triple ? 3 : 1, c);
            for (std::size_t k = 0; k < close.size(); ++k) step();
            while (i < t.size() && t.substr(i, close.size()) != close && (triple || t[i] != '\n')) {
                if (c == '"' && t[i] == '\\' && i + 1 < t.size()) step();
                step();
            }
            for (std::size_t k = 0; k < close.size() && i < t.size() && t[i] == c; ++k) step();
        } else {
            step();
        }
    }
    return std::nullopt;
}

}  // namespace

CaseScan scan_case(std::string_view text, std::string_view file_name) {
    CaseScan scan;
    if (const std::optional<SourcePlace> at = non_ascii_outside_strings(text)) {
        scan.problems.push_back({*at, "", "not TOML: a character outside a string; a unit goes inside the quotes "
                                          "with its number (temperature = \"26.85 degC\")"});
        scan.not_toml = true;
        return scan;
    }
    toml::parse_result parsed = toml::parse(text, file_name);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        scan.problems.push_back({place_of(e.source()), "", "not TOML: " + std::string(e.description())});
        scan.not_toml = true;
        return scan;
    }
    const toml::table& top = parsed.table();
    for (auto&& [key, node] : top) {
        const std::string_view name = key.str();
        if (name == "release") {
            scan_releases(node, key, scan);
        } else if ((name == "containment" || name == "air") && node.is_table()) {
            if (name == "containment") {
                scan.has_containment = true;
                scan.containment_at = place_of(node.source());
            }
            scan_table(*node.as_table(), std::string(name), 0, scan);
        } else {
            scan.entries.push_back(entry_of(node, "", 0, name));
        }
    }
    return scan;
}

}  // namespace vaultmix
