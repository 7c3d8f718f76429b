// The one file that sees toml++ (header-only, its errors as values). Its
// numbers go through std::from_chars and it formats nothing, so that no
// stream or locale of the C++ library joins the program: their start-up
// would cost every run. Its SIMD paths stay out: a case file is small, and
// the fuzzing build (clang) must not meet GCC's intrinsics headers, which
// share a folder with libbacktrace's.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_SIMD 0
#define TOML_FLOAT_CHARCONV 1
#define TOML_ENABLE_FORMATTERS 0
#include "run/case_file.hpp"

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

}  // namespace

CaseScan scan_case(std::string_view text, std::string_view file_name) {
    CaseScan scan;
    toml::parse_result parsed = toml::parse(text, file_name);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        scan.problems.push_back({place_of(e.source()), "", "not TOML: " + std::string(e.description())});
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
