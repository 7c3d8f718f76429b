// Fuzz target: arbitrary bytes as the deck. The bytes are split into lines
// the way channel 5 splits them, read with read_deck, and a deck that reads
// goes through start_up and search_equilibrium with every output line kept
// in memory. What must hold for every input is checked after the run; a
// violation prints what broke and traps.
//
// Built with clang: -fsanitize=fuzzer,address,undefined (see run.sh).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "report/line_sink.hpp"
#include "run/deck_input.hpp"
#include "run/startup.hpp"

namespace {

using namespace vaultmix;

[[noreturn]] void violated(const char* what, int line) {
    std::fprintf(stderr, "deck_fuzzer: invariant violated (line %d): %s\n", line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define CHECK(cond)                         \
    do {                                    \
        if (!(cond)) {                      \
            violated(#cond, __LINE__);      \
        }                                   \
    } while (0)

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// ---------------------------------------------------------------------------
// The deck from memory.

struct DeckFailure {
    int diagnostic;
};

// A line ends at LF; a CR right before the LF is not part of the line; bytes
// after the last LF make a last line of their own.
class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string_view bytes) : bytes_(bytes) {}

    bool next_line(std::string& line) override {
        if (pos_ == bytes_.size()) {
            ended = true;
            return false;
        }
        const std::size_t lf = bytes_.find('\n', pos_);
        if (lf == std::string_view::npos) {
            line.assign(bytes_.substr(pos_));
            pos_ = bytes_.size();
        } else {
            std::size_t end = lf;
            if (end > pos_ && bytes_[end - 1] == '\r') {
                --end;
            }
            line.assign(bytes_.substr(pos_, end - pos_));
            pos_ = lf + 1;
        }
        ++lines;
        return true;
    }

    [[noreturn]] void fail(int diagnostic) override {
        ++failures;
        throw DeckFailure{diagnostic};
    }

    bool ended = false;      // next_line has answered "no further line"
    std::size_t lines = 0;   // lines handed out
    int failures = 0;        // calls of fail()

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct ReadOutcome {
    bool read = false;   // read_deck returned
    int diagnostic = 0;  // else the diagnostic it ended with
    DeckValues values;
};

ReadOutcome read_bytes(std::string_view bytes) {
    MemoryDeck deck(bytes);
    ReadOutcome outcome;
    try {
        read_deck(deck, outcome.values);
        outcome.read = true;
    } catch (const DeckFailure& failure) {
        outcome.diagnostic = failure.diagnostic;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "deck_fuzzer: read_deck threw %s\n", e.what());
        violated("read_deck ends only by returning or by fail()", __LINE__);
    } catch (...) {
        violated("read_deck ends only by returning or by fail()", __LINE__);
    }

    if (outcome.read) {
        CHECK(deck.failures == 0);
        // Two titles and two groups take at least a line each.
        CHECK(deck.lines >= 4);
        // Having been told the deck is over, the reader cannot go on.
        CHECK(!deck.ended);
    } else {
        CHECK(deck.failures == 1);
        CHECK(outcome.diagnostic == DIAG_END_OF_FILE || outcome.diagnostic == DIAG_SYNTAX ||
              outcome.diagnostic == DIAG_CONVERSION);
        // 24 exactly when the deck ran out, and the deck running out always
        // ends in 24.
        CHECK((outcome.diagnostic == DIAG_END_OF_FILE) == deck.ended);
    }
    return outcome;
}

bool same_values(const DeckValues& a, const DeckValues& b) {
    return bits(a.VCONT) == bits(b.VCONT) && bits(a.PCONT) == bits(b.PCONT) &&
           bits(a.TCONT) == bits(b.TCONT) && bits(a.TREFK) == bits(b.TREFK) &&
           bits(a.VPS) == bits(b.VPS) && bits(a.VSPPS) == bits(b.VSPPS) &&
           bits(a.UPS) == bits(b.UPS);
}

// ---------------------------------------------------------------------------
// The output in memory.

struct ConsoleLine {
    std::string text;           // without CR LF
    std::size_t report_before;  // report lines already written at that moment
};

class CaptureSink final : public LineSink {
public:
    void put_line(int channel, const char* bytes, std::size_t size) override {
        CHECK(channel == REPORT_CHANNEL || channel == CONSOLE_CHANNEL);
        CHECK(size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n');
        CHECK(size - 2 <= 54);
        // Printable ASCII and the degree sign 0xB0; no line end inside a line.
        for (std::size_t i = 0; i + 2 < size; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            CHECK((c >= 0x20 && c <= 0x7E) || c == 0xB0);
        }
        std::string text(bytes, size - 2);
        if (channel == REPORT_CHANNEL) {
            report.push_back(std::move(text));
        } else {
            console.push_back({std::move(text), report.size()});
        }
    }

    std::vector<std::string> report;
    std::vector<ConsoleLine> console;
};

struct Run {
    CaptureSink out;
    std::size_t report_after_start = 0;
    std::size_t console_after_start = 0;
    MixState after_start;
    MixState after_search;
    SearchEnd end = SearchEnd::converged;
};

void run_deck(const DeckValues& values, Run& run) {
    const double RAIR = start_up(run.out, values, run.after_start);
    run.report_after_start = run.out.report.size();
    run.console_after_start = run.out.console.size();
    run.after_search = run.after_start;
    run.end = search_equilibrium(run.out, run.after_search, RAIR).end;
}

bool same_state(const MixState& a, const MixState& b) {
    return bits(a.MAIR) == bits(b.MAIR) && bits(a.MWAT) == bits(b.MWAT) &&
           bits(a.UTOT) == bits(b.UTOT) && bits(a.VTOT) == bits(b.VTOT) &&
           bits(a.CVAIR) == bits(b.CVAIR) && bits(a.XQUAL) == bits(b.XQUAL) &&
           bits(a.TREFK) == bits(b.TREFK);
}

bool same_run(const Run& a, const Run& b) {
    if (a.out.report != b.out.report || a.out.console.size() != b.out.console.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.out.console.size(); ++i) {
        if (a.out.console[i].text != b.out.console[i].text ||
            a.out.console[i].report_before != b.out.console[i].report_before) {
            return false;
        }
    }
    return a.end == b.end && same_state(a.after_start, b.after_start) &&
           same_state(a.after_search, b.after_search);
}

// ---------------------------------------------------------------------------
// Fields and lines.

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
    for (const char c : s) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

// One blank, the text, blanks to the field width.
bool is_special(std::string_view field) {
    for (const std::string_view text : {"NaN", "Infinity", "-Infinity"}) {
        if (field.size() > text.size() && field[0] == ' ' &&
            field.substr(1, text.size()) == text &&
            field.find_first_not_of(' ', 1 + text.size()) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// 14 columns, 7 decimals, one digit before the point: " d.dddddddE+dd",
// "-d.dddddddE-dd", or for exponents of 100 and beyond " d.ddddddd+ddd".
void check_exponent_field(std::string_view f) {
    CHECK(f.size() == 14);
    if (is_special(f)) {
        return;
    }
    CHECK(f[0] == ' ' || f[0] == '-');
    CHECK(is_digit(f[1]) && f[2] == '.' && all_digits(f.substr(3, 7)));
    int exponent = 0;
    if (f[10] == 'E') {
        CHECK((f[11] == '+' || f[11] == '-') && all_digits(f.substr(12, 2)));
        exponent = (f[12] - '0') * 10 + (f[13] - '0');
    } else {
        CHECK((f[10] == '+' || f[10] == '-') && all_digits(f.substr(11, 3)));
        exponent = (f[11] - '0') * 100 + (f[12] - '0') * 10 + (f[13] - '0');
        CHECK(exponent >= 100);
    }
    const bool negative_exponent = f[f[10] == 'E' ? 11 : 10] == '-';
    // Doubles reach from about 4.9E-324 to 1.8E+308.
    CHECK(negative_exponent ? exponent <= 324 : exponent <= 308);
    if (f[1] == '0') {
        // Only zero has a leading 0, and zero is printed unsigned.
        CHECK(f == " 0.0000000E+00");
    }
}

// Fixed point, right-aligned: [blanks][-]digits.decimals, the integer part
// without leading zeros ("0" alone, or nothing when the field is full),
// no minus on a value shown as zero; or asterisks; or a special text.
void check_fixed_field(std::string_view f, std::size_t width, std::size_t decimals) {
    CHECK(f.size() == width);
    if (is_special(f) || f.find_first_not_of('*') == std::string_view::npos) {
        return;
    }
    const std::size_t start = f.find_first_not_of(' ');
    CHECK(start != std::string_view::npos);
    std::string_view text = f.substr(start);
    const bool negative = text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    CHECK(text.size() >= decimals + 1);
    const std::string_view integer = text.substr(0, text.size() - decimals - 1);
    const std::string_view fraction = text.substr(text.size() - decimals);
    CHECK(text[integer.size()] == '.');
    CHECK(all_digits(integer) && all_digits(fraction));
    if (integer.empty()) {
        CHECK(start == 0);  // the 0 is dropped only when the field is full
    } else {
        CHECK(integer == "0" || integer[0] != '0');
    }
    if (negative) {
        CHECK(integer.find_first_not_of('0') != std::string_view::npos ||
              fraction.find_first_not_of('0') != std::string_view::npos);
    }
}

enum class Field { none, exponent, fixed_10_3 };

struct LineShape {
    std::string_view prefix;
    Field field;
    std::string_view suffix;
};

// Checks that `line` is prefix + field + suffix and returns the field.
std::string_view check_shape(std::string_view line, const LineShape& shape) {
    CHECK(line.substr(0, shape.prefix.size()) == shape.prefix);
    std::size_t width = 0;
    switch (shape.field) {
    case Field::none:
        width = 0;
        break;
    case Field::exponent:
        width = 14;
        break;
    case Field::fixed_10_3:
        width = 10;
        break;
    }
    CHECK(line.size() == shape.prefix.size() + width + shape.suffix.size());
    const std::string_view field = line.substr(shape.prefix.size(), width);
    CHECK(line.substr(shape.prefix.size() + width) == shape.suffix);
    if (shape.field == Field::exponent) {
        check_exponent_field(field);
    } else if (shape.field == Field::fixed_10_3) {
        check_fixed_field(field, 10, 3);
    }
    return field;
}

constexpr LineShape EMPTY{"", Field::none, ""};

// The seven initial blocks, 29 lines.
constexpr LineShape INITIAL_BLOCKS[] = {
    {" Initial Vapour Pressure      = ", Field::exponent, " Pa"},
    {" Initial Vapour Density       = ", Field::exponent, " kg/m3"},
    {" Initial Vapour Sp. Int. En.. = ", Field::exponent, " J/kg"},
    EMPTY,
    EMPTY,
    {" Initial Vapour Mass      = ", Field::exponent, " kg "},
    {" Initial Vapour Energy    = ", Field::exponent, " J "},
    EMPTY,
    EMPTY,
    // The air constants do not depend on the deck.
    {" Air gas constant          =    287.061 J/(kg K) ", Field::none, ""},
    {" Air Cv                    =    726.939 J/(kg K) ", Field::none, ""},
    EMPTY,
    EMPTY,
    {" Initial Air Pressure         = ", Field::exponent, " Pa"},
    {" Initial Air Density          = ", Field::exponent, " kg/m3"},
    EMPTY,
    EMPTY,
    {" Initial Air Mass      = ", Field::exponent, " kg "},
    {" Initial Air Energy    = ", Field::exponent, " J "},
    EMPTY,
    EMPTY,
    {" Initial Liquid Mass in P.S.  = ", Field::exponent, " kg "},
    {" Initial Energy in P.S.       = ", Field::exponent, " J "},
    EMPTY,
    EMPTY,
    {" Final Air Mass in Containment    = ", Field::exponent, " kg "},
    {" Final Water Mass in Containment  = ", Field::exponent, " kg "},
    {" Final Energy in Containment      = ", Field::exponent, " J "},
    EMPTY,
};
constexpr std::size_t INITIAL_LINES = std::size(INITIAL_BLOCKS);
static_assert(INITIAL_LINES == 29);
constexpr std::size_t AIR_MASS_LINE = 17;
constexpr std::size_t TOTAL_AIR_MASS_LINE = 25;

void check_initial_blocks(const std::vector<std::string_view>& lines) {
    CHECK(lines.size() == INITIAL_LINES);
    std::string_view fields[INITIAL_LINES];
    for (std::size_t i = 0; i < INITIAL_LINES; ++i) {
        fields[i] = check_shape(lines[i], INITIAL_BLOCKS[i]);
    }
    // The totals carry the initial air mass unchanged.
    CHECK(fields[AIR_MASS_LINE] == fields[TOTAL_AIR_MASS_LINE]);
}

// The message blocks: two empty lines, the message, two empty lines.
bool is_message_at(const std::vector<ConsoleLine>& lines, std::size_t k, std::string_view text) {
    if (k + 5 > lines.size()) {
        return false;
    }
    return lines[k].text.empty() && lines[k + 1].text.empty() && lines[k + 2].text == text &&
           lines[k + 3].text.empty() && lines[k + 4].text.empty();
}

constexpr std::string_view RANGE_WARNING = " Out of property validity range ";
constexpr std::string_view NO_ROOT = " The temperature range does not separate a root ";
constexpr std::string_view ITER_PREFIX = "  Iter = ";

// Range warnings starting at line k; moves k past them.
std::size_t take_warnings(const std::vector<ConsoleLine>& lines, std::size_t& k) {
    std::size_t n = 0;
    while (is_message_at(lines, k, RANGE_WARNING)) {
        k += 5;
        ++n;
    }
    return n;
}

// What a temperature field says about the range test at that temperature:
// 1 outside 5..200, 0 inside, -1 too close to a bound to tell from 2 decimals.
int outside_range(std::string_view field) {
    const std::size_t start = field.find_first_not_of(' ');
    const std::string_view text = field.substr(start);
    if (text.substr(0, 3) == "NaN") {
        return 0;  // NaN fails both comparisons
    }
    if (text.substr(0, 8) == "Infinity" || text.substr(0, 9) == "-Infinity" || text[0] == '*') {
        return 1;
    }
    const double t = std::strtod(std::string(text).c_str(), nullptr);
    if (t > 200.005 || t < 4.995) {
        return 1;
    }
    if (t > 5.005 && t < 199.995) {
        return 0;
    }
    return -1;
}

// Console lines (and so the report's lines after the initial blocks): the
// start-up warnings, then the no-root message, or the passes with their
// warnings and the final block.
void check_transcript(const std::vector<ConsoleLine>& lines, std::size_t startup_warnings,
                      SearchEnd end, std::vector<std::pair<std::size_t, std::size_t>>& blocks) {
    std::size_t k = 0;
    auto block = [&](std::size_t first, std::size_t count) { blocks.emplace_back(first, count); };

    // The start-up's warnings come first; the first pass may add its own
    // right after them when its estimate falls outside the range.
    for (std::size_t w = 0; w < startup_warnings; ++w) {
        CHECK(is_message_at(lines, k, RANGE_WARNING));
        block(k, 5);
        k += 5;
    }

    if (end == SearchEnd::no_root) {
        // FRES at 5 and at 200 degrees warns not.
        CHECK(is_message_at(lines, k, NO_ROOT));
        block(k, 5);
        CHECK(k + 5 == lines.size());
        return;
    }

    std::int32_t passes = 0;
    std::size_t last_pass_warnings = 0;
    std::string_view last_T;
    for (;;) {
        const std::size_t warnings_at = k;
        const std::size_t warnings = take_warnings(lines, k);
        for (std::size_t w = 0; w < warnings; ++w) {
            block(warnings_at + 5 * w, 5);
        }
        CHECK(k < lines.size());
        const std::string_view line = lines[k].text;
        if (line.substr(0, ITER_PREFIX.size()) != ITER_PREFIX) {
            // The final state: PSAT and VLSAT at the last pass's temperature.
            CHECK(passes >= 1);
            CHECK(warnings == 0 || warnings == 2);
            CHECK((warnings == 2) == (last_pass_warnings == 4));
            break;
        }
        ++passes;
        CHECK(passes <= 1000);
        // FRES evaluates VLSAT, VVSAT, ULSAT and UVSAT at T.
        CHECK(warnings == 0 || warnings == 4);
        CHECK(line.size() == 51);
        char counter[6];
        std::snprintf(counter, sizeof counter, "%5d", static_cast<int>(passes));
        CHECK(line.substr(9, 5) == counter);
        CHECK(line.substr(14, 5) == " T = ");
        const std::string_view T = line.substr(19, 10);
        check_fixed_field(T, 10, 2);
        CHECK(line.substr(29, 8) == " F(T) = ");
        check_exponent_field(line.substr(37, 14));
        const int outside = outside_range(T);
        if (outside >= 0) {
            CHECK((warnings == 4) == (outside == 1));
        }
        block(k, 1);
        ++k;
        last_pass_warnings = warnings;
        last_T = T;
    }
    if (end == SearchEnd::not_converged) {
        CHECK(passes == 1000);
    }

    CHECK(k + 6 == lines.size());
    block(k, 6);
    CHECK(lines[k].text.empty());
    const std::string_view temperature_line = lines[k + 1].text;
    CHECK(temperature_line.size() == 38);
    CHECK(temperature_line.substr(0, 21) == " Final Temperature = ");
    CHECK(temperature_line.substr(35) == " \xB0" "C");
    const std::string_view final_T = temperature_line.substr(21, 14);
    check_fixed_field(final_T, 14, 2);
    // The final temperature is the last pass's, in a wider field.
    if (last_T.find('*') == std::string_view::npos) {
        const auto trim = [](std::string_view s) {
            const std::size_t a = s.find_first_not_of(' ');
            const std::size_t b = s.find_last_not_of(' ');
            return s.substr(a, b - a + 1);
        };
        CHECK(trim(final_T) == trim(last_T));
    }
    check_shape(lines[k + 2].text, {" Final Pressure =    ", Field::exponent, " Pa"});
    check_shape(lines[k + 3].text, {" Final Vapour P. =   ", Field::exponent, " Pa"});
    check_shape(lines[k + 4].text, {" Final Air P.    =   ", Field::exponent, " Pa"});
    CHECK(lines[k + 5].text.empty());
}

void check_run(const DeckValues& values, const Run& run) {
    const std::vector<std::string>& report = run.out.report;
    const std::vector<ConsoleLine>& console = run.out.console;

    // PSAT, VVSAT, UVSAT and UVSAT again at TCONT: all four warn or none.
    const bool outside = values.TCONT > 200.0 || values.TCONT < 5.0;
    const std::size_t startup_warnings = outside ? 4 : 0;
    CHECK(run.console_after_start == 5 * startup_warnings);
    CHECK(run.report_after_start == INITIAL_LINES + 5 * startup_warnings);

    // Where the initial blocks stand in the report: after the first three
    // warnings comes the first block, then the fourth warning, then the rest.
    std::vector<bool> initial(report.size(), false);
    const std::size_t first_block_at = outside ? 15 : 0;
    const std::size_t rest_at = outside ? 24 : 4;
    for (std::size_t i = 0; i < 4; ++i) {
        initial[first_block_at + i] = true;
    }
    for (std::size_t i = 0; i < INITIAL_LINES - 4; ++i) {
        initial[rest_at + i] = true;
    }
    std::vector<std::string_view> initial_lines;
    std::vector<std::size_t> mirrored;  // report lines that the console repeats
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (initial[i]) {
            initial_lines.push_back(report[i]);
        } else {
            mirrored.push_back(i);
        }
    }
    check_initial_blocks(initial_lines);

    // The console is the report without the initial blocks, byte for byte.
    CHECK(mirrored.size() == console.size());
    for (std::size_t k = 0; k < console.size(); ++k) {
        CHECK(report[mirrored[k]] == console[k].text);
    }

    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    check_transcript(console, startup_warnings, run.end, blocks);

    // Each block reaches the report whole before its first console line.
    std::size_t covered = 0;
    for (const auto& [first, count] : blocks) {
        CHECK(first == covered);
        covered += count;
        CHECK(console[first].report_before > mirrored[first + count - 1]);
    }
    CHECK(covered == console.size());

    // The search changes XQUAL only.
    MixState expected = run.after_start;
    expected.XQUAL = run.after_search.XQUAL;
    CHECK(same_state(expected, run.after_search));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const ReadOutcome first = read_bytes(bytes);
    // Reading keeps no state from one deck to the next.
    const ReadOutcome second = read_bytes(bytes);
    CHECK(first.read == second.read && first.diagnostic == second.diagnostic);
    CHECK(same_values(first.values, second.values));
    if (!first.read) {
        return 0;
    }

    Run run;
    run_deck(first.values, run);
    check_run(first.values, run);

    // Nor does the start-up, the search or the editing.
    Run again;
    run_deck(first.values, again);
    CHECK(same_run(run, again));
    return 0;
}
