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

// toml++ 3.3.0 classifies some characters above ASCII (U+00A1 to U+0499
// and U+FEFD among them) by reaching code it marks unreachable, and where
// it meets them depends on how it reads text that is no TOML. So the parser
// is given ASCII alone, with the same meaning: in a basic string each
// character above ASCII becomes its \u escape; a literal string becomes the
// basic string of the same text; in a comment such a character becomes '?'.
// Outside strings and comments TOML allows none (a degree sign after a bare
// number): that is a problem with its place. A leading byte-order mark is
// dropped, as TOML allows. Lines stay where they were; a column after an
// escaped character on its line moves right.
class AsciiText {
public:
    explicit AsciiText(std::string_view text) : t_(text), i_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

    // The ASCII text, or nothing with the problem's place and words.
    std::optional<std::string> run(CaseProblem& problem);

private:
    enum class Part { outside, comment, basic, literal };

    // The code point of the UTF-8 sequence at i_ (moving past it), or -1
    // for bytes that are no UTF-8.
    long next_code_point();
    void put_escaped(long cp);
    bool copy_string(char quote, bool triple, CaseProblem& problem);
    void step_ascii();

    std::string_view t_;
    std::size_t i_;
    SourcePlace at_{1, 1};
    std::string out_;
};

long AsciiText::next_code_point() {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(t_[k]); };
    const unsigned char lead = byte(i_);
    const int n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0 || i_ + n > t_.size()) return -1;
    long cp = lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if ((byte(i_ + k) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (byte(i_ + k) & 0x3F);
    }
    const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i_ += static_cast<std::size_t>(n);
    ++at_.column;
    return cp;
}

void AsciiText::put_escaped(long cp) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const int digits = cp > 0xFFFF ? 8 : 4;
    out_ += digits == 8 ? "\\U" : "\\u";
    for (int k = digits - 1; k >= 0; --k) out_ += HEX[(cp >> (4 * k)) & 0xF];
}

void AsciiText::step_ascii() {
    if (t_[i_] == '\n') {
        ++at_.line;
        at_.column = 0;
    }
    ++at_.column;
    out_ += t_[i_++];
}

// A string from its opening quote(s) to its closing ones, or to the line's
// end for an unclosed one-line string (the parser then says so).
bool AsciiText::copy_string(char quote, bool triple, CaseProblem& problem) {
    const std::string close(triple ? 3 : 1, quote);
    const std::size_t marks = close.size();
    for (std::size_t k = 0; k < marks; ++k, ++i_, ++at_.column) out_ += '"';
    while (i_ < t_.size() && t_.substr(i_, marks) != close && (triple || t_[i_] != '\n')) {
        const char c = t_[i_];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const SourcePlace where = at_;
            const long cp = next_code_point();
            if (cp < 0) {
                problem = {where, "", "not TOML: bytes that are no UTF-8 in a string"};
                return false;
            }
            put_escaped(cp);
        } else if (quote == '"' && c == '\\' && i_ + 1 < t_.size() && static_cast<unsigned char>(t_[i_ + 1]) < 0x80) {
            step_ascii();
            step_ascii();
        } else if (quote == '\'' && (c == '\\' || c == '"')) {
            out_ += '\\';
            step_ascii();
        } else {
            step_ascii();
        }
    }
    for (std::size_t k = 0; k < marks && i_ < t_.size() && t_[i_] == quote; ++k, ++i_, ++at_.column) out_ += '"';
    return true;
}

std::optional<std::string> AsciiText::run(CaseProblem& problem) {
    while (i_ < t_.size()) {
        const char c = t_[i_];
        if (static_cast<unsigned char>(c) >= 0x80) {
            problem = {at_, "", "not TOML: a character outside a string; a unit goes inside the quotes with its "
                                "number (temperature = \"26.85 degC\")"};
            return std::nullopt;
        }
        if (c == '#') {
            while (i_ < t_.size() && t_[i_] != '\n') {
                if (static_cast<unsigned char>(t_[i_]) < 0x80) {
                    step_ascii();
                } else if (next_code_point() < 0) {
                    ++i_;  // a comment's bytes are its own: no UTF-8 is no matter there
                    out_ += '?';
                } else {
                    out_ += '?';
                }
            }
        } else if (c == '"' || c == '\'') {
            if (!copy_string(c, t_.substr(i_, 3) == std::string(3, c), problem)) return std::nullopt;
        } else {
            step_ascii();
        }
    }
    return std::move(out_);
}

}  // namespace

CaseScan scan_case(std::string_view text, std::string_view file_name) {
    CaseScan scan;
    CaseProblem refused;
    const std::optional<std::string> ascii = AsciiText(text).run(refused);
    if (!ascii) {
        scan.problems.push_back(refused);
        scan.not_toml = true;
        return scan;
    }
    toml::parse_result parsed = toml::parse(*ascii, file_name);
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
