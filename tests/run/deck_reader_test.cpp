// The deck reader driven from memory: each case is a deck, a sequence of
// deck operations, and what every variable holds afterwards (or the
// diagnostic that ended the reading, with what had been stored before it).
// Each deck is read whole and in blocks of a few bytes, with LF and with
// CR LF line ends: block boundaries fall at every position of its values,
// quotes and line ends and change nothing.
#include "run/deck_reader.hpp"
#include "run/deck_locator.hpp"
#include "run/memory_deck.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaultmix {
namespace {

// Every variable starts as this NaN, which no deck value can produce, so a
// variable left unchanged is told apart from one set to 0.0 or -0.0.
const double KEEP = std::bit_cast<double>(std::uint64_t{0x7ff8'0000'dead'beefULL});

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

struct Case {
    const char* name;
    std::vector<std::string> lines;
    // 's' skips a line; a digit n reads a group of n values into the next n
    // variables.
    const char* ops;
    std::vector<double> expected;  // every variable after the operations
    int diagnostic;                // 0: all operations complete
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// 1 + 2^-53, exactly halfway between 1.0 and the next double above it.
const std::string HALFWAY = "1.00000000000000011102230246251565404236316680908203125";

std::vector<Case> cases() {
    const double K = KEEP;
    const double ONE_ULP_ABOVE_ONE = 0x1.0000000000001p0;
    const double MIN_SUBNORMAL = 0x0.0000000000001p-1022;
    const std::vector<double> REFERENCE = {50000.0, 1.01e5, 30.0, 273.15, 300.0, 1.3e-3, 1.25e6};
    return {
        // Deck layout: title, group of four, title, group of three.
        {"ReferenceDeck",
         {"containment", "50000.0 1.01E5 30.0 273.15", "primary system", "300.0 1.3E-3 1.25E6"},
         "s4s3", REFERENCE, 0},
        {"ReferenceDeckOtherForms",
         {"containment", "5.0D4, 101000, 3E1, 273.15", "primary system", "3+2 .0013 1.25e+6"},
         "s4s3", REFERENCE, 0},
        {"GroupOverTwoLinesMovesSkippedLineDown",
         {"containment", "50000.0 1.01E5 30.0", "273.15 reference temperature 1.5x 'open",
          "primary system", "300.0 1.3E-3 1.25E6"},
         "s4s3", REFERENCE, 0},
        {"SurplusValueNeverRead",
         {"containment", "50000.0 1.01E5 30.0 273.15 999.0", "primary system",
          "300.0 1.3E-3 1.25E6 1.5x"},
         "s4s3", REFERENCE, 0},
        {"SkipIgnoresContent", {"'open 1.5x (", "1 2"}, "s2", {1.0, 2.0}, 0},
        {"NextGroupStartsAfterSlashLine", {"1 2 / 3 4", "5 6"}, "42", {1.0, 2.0, K, K, 5.0, 6.0}, 0},
        {"MissingSecondGroup", {"containment", "1 2 3 4", "primary system"}, "s4s3",
         {1.0, 2.0, 3.0, 4.0, K, K, K}, DIAG_END_OF_FILE},
        {"EmptyDeckSkip", {}, "s", {}, DIAG_END_OF_FILE},
        {"EmptyDeckGroup", {}, "1", {K}, DIAG_END_OF_FILE},
        {"DeckEndsInsideGroup", {"1 2", "", " \t "}, "4", {1.0, 2.0, K, K}, DIAG_END_OF_FILE},
        {"DeckEndsAfterCommas", {"1,,"}, "4", {1.0, K, K, K}, DIAG_END_OF_FILE},

        // Separators and blank lines.
        {"BlankLinesInsideGroup", {"", "1", "", " \t ", "2 3", "\t", "4"}, "4",
         {1.0, 2.0, 3.0, 4.0}, 0},
        {"BlanksTabsCommas", {"\t1\t2 ,\t3 , 4"}, "4", {1.0, 2.0, 3.0, 4.0}, 0},
        {"CommaBeforeLineEndIsSeparator", {"1,2,", "3,4"}, "4", {1.0, 2.0, 3.0, 4.0}, 0},

        // Null values.
        {"NullBetweenCommas", {"50000.0,,30.0,273.15"}, "4", {50000.0, K, 30.0, 273.15}, 0},
        {"NullsBetweenBlankedCommas", {"1.0, , ,2.0"}, "4", {1.0, K, K, 2.0}, 0},
        {"CommasBeforeLineEnd", {"1,,,", "4"}, "4", {1.0, K, K, 4.0}, 0},
        {"CommaStartsLine", {"1.0", ",2.0,3.0"}, "4", {1.0, K, 2.0, 3.0}, 0},
        {"CommaStartsGroup", {" ,1,2,3"}, "4", {K, 1.0, 2.0, 3.0}, 0},

        // Slash.
        {"SlashAfterTwoValues", {"50000.0 1.01E5 /"}, "4", {50000.0, 1.01e5, K, K}, 0},
        {"SlashRightAfterNumber", {"1.0/2.0", "5 6"}, "42", {1.0, K, K, K, 5.0, 6.0}, 0},
        {"SlashOnLaterLine", {"1", "  /", "5"}, "41", {1.0, K, K, K, 5.0}, 0},

        // Repeat counts.
        {"RepeatValue", {"4*1.0"}, "4", {1.0, 1.0, 1.0, 1.0}, 0},
        {"RepeatNullsThenBlank", {"2* 30.0 273.15"}, "4", {K, K, 30.0, 273.15}, 0},
        {"RepeatNullsBlankThenComma", {"2* ,5 6"}, "4", {K, K, 5.0, 6.0}, 0},
        {"RepeatNullsComma", {"2*,5 6"}, "4", {K, K, 5.0, 6.0}, 0},
        {"RepeatNullsCommaComma", {"2*,,5"}, "4", {K, K, K, 5.0}, 0},
        {"RepeatNullsAtLineEnd", {"2*", "5 6"}, "4", {K, K, 5.0, 6.0}, 0},
        {"RepeatNullsThenSlash", {"1 2*/ 9"}, "4", {1.0, K, K, K}, 0},
        {"RepeatValueThenSlash", {"2*1.0/ 9"}, "4", {1.0, 1.0, K, K}, 0},
        {"RepeatInsideGroup", {"1 3*2"}, "4", {1.0, 2.0, 2.0, 2.0}, 0},
        {"RepeatSpillsPastGroup", {"1 3*7 8", "5 6"}, "32", {1.0, 7.0, 7.0, 5.0, 6.0}, 0},
        {"RepeatCountZeroOrNegative", {"0*5 -3*6 +2*7"}, "4", {5.0, 6.0, 7.0, 7.0}, 0},
        {"RepeatHugeCount", {"99999999999999999999999*3"}, "4", {3.0, 3.0, 3.0, 3.0}, 0},
        {"RepeatLogicalWords", {"2*T 2*.F."}, "4", {-1.0, -1.0, 0.0, 0.0}, 0},
        {"RepeatCountFraction", {"1 2.5*1.0"}, "4", {1.0, K, K, K}, DIAG_CONVERSION},
        {"RepeatCountExponent", {"1 1E1*2"}, "4", {1.0, K, K, K}, DIAG_CONVERSION},
        {"RepeatCountWord", {"1 x*3"}, "4", {1.0, K, K, K}, DIAG_SYNTAX},
        {"RepeatCountMissing", {"1 *3"}, "4", {1.0, K, K, K}, DIAG_SYNTAX},
        {"RepeatValueWithAsterisk", {"1 2*3*4"}, "4", {1.0, K, K, K}, DIAG_SYNTAX},
        {"WordWithAsteriskIsNoRepeat", {"1 2*T* T*5"}, "4", {1.0, -1.0, -1.0, -1.0}, 0},
        {"RepeatMalformedValue", {"1 2*1.5x"}, "4", {1.0, K, K, K}, DIAG_SYNTAX},
        {"RepeatString", {"1 2*'ab'"}, "4", {1.0, K, K, K}, DIAG_CONVERSION},

        // Logical words.
        {"LogicalTrue", {"T TRUE .T. t"}, "4", {-1.0, -1.0, -1.0, -1.0}, 0},
        {"LogicalFalse", {"F .FALSE. f .f"}, "4", {0.0, 0.0, 0.0, 0.0}, 0},
        {"LogicalWordEndsAtSeparators", {"TRUE,FALSE/"}, "4", {-1.0, 0.0, K, K}, 0},
        {"LogicalWordWithParenthesis", {"1 T(1)"}, "2", {1.0, K}, DIAG_SYNTAX},
        {"Parentheses", {"1 (1.0,2.0)"}, "2", {1.0, K}, DIAG_SYNTAX},

        // Accepted number forms.
        {"NumberMantissaForms", {"300 300. .5 -.5"}, "4", {300.0, 300.0, 0.5, -0.5}, 0},
        {"NumberExponentForms", {"+5 2.5E 2.5-3 1+5"}, "4", {5.0, 2.5, 2.5e-3, 1e5}, 0},
        {"NumberExponentLetters", {"1Q2 1d-2 -1.5E+3 1e0005"}, "4", {100.0, 0.01, -1500.0, 1e5}, 0},
        {"NumberSignedZeroAndLongInteger", {"-0.0 0 12345678901234567890123 0.1"}, "4",
         {-0.0, 0.0, 12345678901234567890123.0, 0.1}, 0},

        // Malformed numbers: each after a stored value.
        {"ForeignCharacter", {"7 1.5x"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"ForeignWord", {"7 abc"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"ForeignSemicolon", {"7 1;5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SecondPoint", {"7 1.2.3"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SecondExponentLetter", {"7 1E5E2"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"ExponentWithoutMantissa", {"7 E5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SignedExponentWithoutMantissa", {"7 -E5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"PointExponentWithoutMantissa", {"7 .E5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"TwoSigns", {"7 +-5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"TwoSignsInExponent", {"7 1E+-5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"TwoSignsAfterExponent", {"7 1E5+-2"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SignAlone", {"7 +"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"PointAlone", {"7 ."}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SignedPointAlone", {"7 -."}, "2", {7.0, K}, DIAG_SYNTAX},
        {"ExponentEndsWithSign", {"7 1E+"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"ExponentSignBeforePoint", {"7 1E+.5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"SignExponentBeforePoint", {"7 1+.5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"PointBeforeSignExponent", {"7 .-5"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"LeftAfterExponentPoint", {"7 1E5.0"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"LeftAfterExponentSign", {"7 1E5+2"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"LeftAfterSignExponent", {"7 1+2+3"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"LeftAfterSignExponentPoint", {"7 1+2.5"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"LeftAfterBareExponentLetter", {"7 1E.5"}, "2", {7.0, K}, DIAG_CONVERSION},

        // Range of the conversion.
        {"Overflow", {"7 1E400"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"NegativeOverflow", {"7 -1E400"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"OverflowJustAboveMax", {"7 1.8E308"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"OverflowRoundsToInfinity", {"7 1.7976931348623159E308"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"OverflowHugeExponent", {"7 1E99999999999999999999"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"OverflowNegativeExponent", {"7 1" + repeated('0', 320) + "E-5"}, "2", {7.0, K},
         DIAG_CONVERSION},
        {"LargestFinite", {"1.7976931348623157E308 1.7976931348623158E308"}, "2",
         {DBL_MAX, DBL_MAX}, 0},
        {"SmallestSubnormal", {"4.9E-324 -4.9E-324 2.4703282292062328E-324 1.5E-323"}, "4",
         {MIN_SUBNORMAL, -MIN_SUBNORMAL, MIN_SUBNORMAL, 3 * MIN_SUBNORMAL}, 0},
        {"UnderflowToZero", {"1E-400 -1E-400 2.4E-324 2.4703282292062327E-324"}, "4",
         {0.0, -0.0, 0.0, 0.0}, 0},
        {"UnderflowPositiveExponent",
         {"0." + repeated('0', 330) + "1E5 -0." + repeated('0', 330) + "1D5"}, "2",
         {0.0, -0.0}, 0},
        {"ZeroOrUnderflowWithHugeExponent",
         {"0E99999999999999999999 -1D-99999999999999999999"}, "2", {0.0, -0.0}, 0},
        {"LongMantissaAboveHalfway", {HALFWAY + repeated('0', 399 - 54) + "1"}, "1",
         {ONE_ULP_ABOVE_ONE}, 0},
        {"LongMantissaHalfwayTiesToEven", {HALFWAY + repeated('0', 400 - 54)}, "1", {1.0}, 0},
        {"LongMantissaLeadingZeros", {"0." + repeated('0', 400) + "1E401"}, "1", {1.0}, 0},

        // Quoted strings.
        {"ApostropheString", {"7 'abc' 8"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"DoubleQuoteString", {"7 \"a 'b' c\""}, "2", {7.0, K}, DIAG_CONVERSION},
        {"DoubledQuoteOverTwoLines", {"7 'it''s", "still ''open'' here' 8"}, "2", {7.0, K},
         DIAG_CONVERSION},
        {"UnterminatedString", {"7 'abc", "def"}, "2", {7.0, K}, DIAG_END_OF_FILE},
        {"DoubledQuoteDoesNotClose", {"7 'abc''"}, "2", {7.0, K}, DIAG_END_OF_FILE},
        {"LongestString", {"7 '" + repeated('a', 2049) + "'"}, "2", {7.0, K}, DIAG_CONVERSION},
        {"LongestStringWithDoubledQuote", {"7 '" + repeated('a', 2048) + "'''"}, "2", {7.0, K},
         DIAG_CONVERSION},
        {"LongestStringOverTwoLines", {"7 '" + repeated('a', 1025), repeated('a', 1024) + "'"},
         "2", {7.0, K}, DIAG_CONVERSION},
        {"StringTooLong", {"7 '" + repeated('a', 2050) + "'"}, "2", {7.0, K}, DIAG_SYNTAX},
        {"LongStringUnterminated", {"7 '" + repeated('a', 3000)}, "2", {7.0, K}, DIAG_END_OF_FILE},
    };
}

class DeckReaderTable : public testing::TestWithParam<Case> {};

// What reading a deck came to: the variables, the diagnostic (0: none) and
// the fault it located.
struct Outcome {
    std::vector<double> values;
    int diagnostic = 0;
    std::string text;
    const char* value = nullptr;
    const char* problem = nullptr;
    long lines = 0;
};

// The deck's lines each ended by `line_end`, read in blocks of `block`.
Outcome read_case(const Case& c, const std::string& line_end, std::size_t block) {
    std::string text;
    for (const std::string& line : c.lines) {
        text += line + line_end;
    }
    MemoryDeck deck(text, block);
    Outcome o;
    o.values.assign(c.expected.size(), KEEP);
    try {
        std::size_t next = 0;
        for (char op : std::string_view(c.ops)) {
            if (op == 's') {
                skip_line(deck);
                continue;
            }
            const int n = op - '0';
            std::vector<double*> group;
            for (int i = 0; i < n; ++i) {
                group.push_back(&o.values[next + static_cast<std::size_t>(i)]);
            }
            read_group(deck, group.data(), n);
            next += static_cast<std::size_t>(n);
        }
    } catch (const DeckFailure& failure) {
        o.diagnostic = failure.diagnostic;
        o.text = failure.fault.text;
        o.value = failure.fault.value;
        o.problem = failure.fault.problem;
        o.lines = failure.lines;
    }
    return o;
}

TEST_P(DeckReaderTable, ReadsDeck) {
    const Case& c = GetParam();
    std::size_t variables = 0;
    for (char op : std::string_view(c.ops)) {
        variables += op == 's' ? 0 : static_cast<std::size_t>(op - '0');
    }
    ASSERT_EQ(variables, c.expected.size()) << "case table is inconsistent";
    const Outcome o = read_case(c, "\n", DECK_BLOCK);
    EXPECT_EQ(o.diagnostic, c.diagnostic);
    for (std::size_t i = 0; i < variables; ++i) {
        EXPECT_EQ(bits(o.values[i]), bits(c.expected[i]))
            << "variable " << i << ": got " << o.values[i] << ", expected " << c.expected[i];
    }
}

// Small blocks put a boundary inside or right after every value, blank,
// quote, doubled quote and CR LF of the deck.
TEST_P(DeckReaderTable, ReadsDeckInSmallBlocks) {
    const Case& c = GetParam();
    const Outcome whole = read_case(c, "\n", DECK_BLOCK);
    for (const char* line_end : {"\n", "\r\n"}) {
        for (const std::size_t block : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE("blocks of " + std::to_string(block) + (line_end[0] == '\r' ? ", CR LF" : ""));
            const Outcome o = read_case(c, line_end, block);
            EXPECT_EQ(o.diagnostic, whole.diagnostic);
            EXPECT_EQ(o.text, whole.text);
            EXPECT_EQ(o.value, whole.value);
            EXPECT_EQ(o.problem, whole.problem);
            EXPECT_EQ(o.lines, whole.lines);
            for (std::size_t i = 0; i < o.values.size(); ++i) {
                EXPECT_EQ(bits(o.values[i]), bits(whole.values[i])) << "variable " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckReaderTable, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// An asterisk with no count before it, alone or after a sign: the empty
// count text is scanned too (the sanitizer build watches its bounds).
TEST(DeckReader, AsteriskWithoutCount) {
    for (const char* line : {"*5 1 2 3", "*", "-*5", "1 *,2"}) {
        MemoryDeck deck(line);
        double a = KEEP, b = KEEP;
        double* group[] = {&a, &b};
        int diagnostic = 0;
        try {
            read_group(deck, group, 2);
        } catch (const DeckFailure& failure) {
            diagnostic = failure.diagnostic;
        }
        EXPECT_EQ(diagnostic, DIAG_SYNTAX) << line;
    }
}

// A number or logical word is read up to DECK_VALUE_LIMIT characters,
// wherever the blocks cut it; one longer is too long to be read. The fault
// shows the value's start, and nothing of the line before it.
TEST(DeckReader, ValuesLongerThanTheLimitAreSyntaxErrors) {
    const std::string longest = std::string(DECK_VALUE_LIMIT - 1, '0') + "5";
    const struct {
        const char* name;
        std::string value;
        int diagnostic;
    } cases[] = {
        {"number as long as the limit", longest, 0},
        {"number one longer", "1" + longest, DIAG_SYNTAX},
        {"logical word one longer", "T" + std::string(DECK_VALUE_LIMIT, 'x'), DIAG_SYNTAX},
        {"repeat count and value one longer", "2*" + std::string(DECK_VALUE_LIMIT - 1, '7'), DIAG_SYNTAX},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {DECK_BLOCK, std::size_t{4093}}) {
            SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(block));
            MemoryDeck deck("7 " + c.value + " 3\n", block);
            double a = KEEP, b = KEEP, d = KEEP;
            double* group[] = {&a, &b, &d};
            try {
                read_group(deck, group, 3);
                EXPECT_EQ(c.diagnostic, 0);
                EXPECT_EQ(b, 5.0);
                EXPECT_EQ(d, 3.0);
            } catch (const DeckFailure& failure) {
                EXPECT_EQ(failure.diagnostic, c.diagnostic);
                EXPECT_STREQ(failure.fault.problem, "is too long to be read");
                EXPECT_EQ(failure.fault.text.substr(0, 2), c.value.substr(0, 2));
                EXPECT_EQ(bits(b), bits(KEEP));
            }
            EXPECT_EQ(a, 7.0);
        }
    }
}

// The fault of a quoted string shows it from its opening quote, or from the
// start of the line it closes on; of a repeat count, the whole value.
TEST(DeckReader, FaultTextOfStringsAndRepeatCounts) {
    const struct {
        std::string deck;
        int diagnostic;
        std::string text;
    } cases[] = {
        {"1 'a''b' 2\n", DIAG_CONVERSION, "'a''b'"},
        {"1 'ab\ncd' 2\n", DIAG_CONVERSION, "cd'"},
        {"1 2*'a b' 2\n", DIAG_CONVERSION, "'a b'"},
        {"1 x*'a b' 2\n", DIAG_SYNTAX, "x*'a"},
        {"1 1.5*'a b' 2\n", DIAG_CONVERSION, "1.5*'a"},
        {"1 '" + std::string(3000, 'q') + "'\n", DIAG_SYNTAX, "'" + std::string(LOCATOR_TEXT_MAX, 'q')},
        {"1 \"ab\r\ncd\r\n", DIAG_END_OF_FILE, ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {DECK_BLOCK, std::size_t{1}}) {
            MemoryDeck deck(c.deck, block);
            double a = KEEP, b = KEEP, d = KEEP;
            double* group[] = {&a, &b, &d};
            try {
                read_group(deck, group, 3);
                ADD_FAILURE() << c.deck << " read without fault";
            } catch (const DeckFailure& failure) {
                EXPECT_EQ(failure.diagnostic, c.diagnostic) << c.deck;
                EXPECT_EQ(failure.fault.text, c.text) << c.deck;
            }
        }
    }
}

}  // namespace
}  // namespace vaultmix

// ---- Differential against the frozen old reader (temporary) ----
#include "run/frozen/old_deck_input.hpp"
#include "run/frozen/old_deck_lines.hpp"

#include <cstdlib>
#include <random>

namespace vaultmix {
namespace {

// The old channel's block loop over bytes in memory: lines in pieces.
class OldDeck final : public frozen::DeckInput {
public:
    OldDeck(const std::string& text, std::size_t block) : text_(text), block_(block) {}
    bool next_line(std::string& line) override { return counted(next(&line)); }
    bool skip_line() override { return counted(next(nullptr)); }
    bool line_cut() const override { return cut_; }
    bool more_of_line(std::string& piece) override {
        if (!cut_) return false;
        take_piece(&piece);
        return true;
    }
    void locate(const frozen::DeckFault& f) override {
        fault.value = f.value;
        fault.text = f.text;
        fault.problem = f.problem;
    }
    [[noreturn]] void fail(int diagnostic) override { throw DeckFailure{diagnostic, fault, lines_}; }
    DeckFault fault;

private:
    bool take_piece(std::string* piece) {
        frozen::DeckLineSplitter split(piece, piece != nullptr && carried_cr_);
        while (!split.ended() && (pos_ < end_ || (end_ = std::min(text_.size(), end_ + block_)) > pos_)) {
            pos_ += split.take(text_.data() + pos_, end_ - pos_);
        }
        bool cut = false;
        const bool any = split.finish(cut);
        cut_ = piece != nullptr && cut;
        carried_cr_ = split.carry();
        return any;
    }
    bool next(std::string* line) {
        if (cut_) take_piece(nullptr);
        return take_piece(line);
    }
    bool counted(bool got) {
        lines_ += got ? 1 : 0;
        return got;
    }
    const std::string& text_;
    std::size_t block_;
    std::size_t pos_ = 0, end_ = 0;
    bool cut_ = false, carried_cr_ = false;
    long lines_ = 0;
};

struct DeckResult {
    std::vector<double> values = std::vector<double>(7, KEEP);
    int diagnostic = 0;
    std::string locator;
    bool operator==(const DeckResult& o) const {
        if (diagnostic != o.diagnostic || locator != o.locator) return false;
        for (std::size_t i = 0; i < 7; ++i) {
            if (bits(values[i]) != bits(o.values[i])) return false;
        }
        return true;
    }
};

const char* const NAMES[] = {"VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"};

template <class Deck, class Skip, class Group>
DeckResult read_both_ways(Deck& deck, Skip skip, Group group) {
    DeckResult r;
    double* v[7];
    for (int i = 0; i < 7; ++i) v[i] = &r.values[static_cast<std::size_t>(i)];
    try {
        skip(deck);
        group(deck, v, 4, NAMES);
        skip(deck);
        group(deck, v + 4, 3, NAMES + 4);
    } catch (const DeckFailure& f) {
        r.diagnostic = f.diagnostic;
        r.locator = deck_locator_line("vaultmix.dat", f.fault, f.lines, false);
    }
    return r;
}

DeckResult read_new(const std::string& text, std::size_t block) {
    MemoryDeck deck(text, block);
    return read_both_ways(deck, [](DeckInput& d) { skip_line(d); },
                          [](DeckInput& d, double* const* v, int n, const char* const* names) { read_group(d, v, n, names); });
}

// The old reader on lines handed out in pieces of `piece` bytes, as its
// channel handed out lines longer than it held.
class OldPieces final : public frozen::DeckInput {
public:
    OldPieces(const std::string& text, std::size_t piece) : piece_(piece) {
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t lf = text.find('\n', from);
            std::string line = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
            if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
            from = lf == std::string::npos ? text.size() : lf + 1;
        }
    }
    bool next_line(std::string& line) override {
        if (next_ == lines_.size()) return false;
        rest_ = lines_[next_++];
        give(line);
        return true;
    }
    bool line_cut() const override { return !rest_.empty(); }
    bool more_of_line(std::string& piece) override {
        if (rest_.empty()) return false;
        give(piece);
        return true;
    }
    void locate(const frozen::DeckFault& f) override {
        fault.value = f.value;
        fault.text = f.text;
        fault.problem = f.problem;
    }
    [[noreturn]] void fail(int diagnostic) override {
        throw DeckFailure{diagnostic, fault, static_cast<long>(next_)};
    }
    DeckFault fault;

private:
    void give(std::string& out) {
        const std::size_t n = std::min(piece_, rest_.size());
        out = rest_.substr(0, n);
        rest_.erase(0, n);
    }
    std::vector<std::string> lines_;
    std::size_t piece_, next_ = 0;
    std::string rest_;
};

DeckResult read_old_in_pieces(const std::string& text, std::size_t piece) {
    OldPieces deck(text, piece);
    return read_both_ways(deck, [](OldPieces& d) { frozen::skip_line(d); },
                          [](OldPieces& d, double* const* v, int n, const char* const* names) { frozen::read_group(d, v, n, names); });
}

DeckResult read_old(const std::string& text, std::size_t block) {
    OldDeck deck(text, block);
    return read_both_ways(deck, [](OldDeck& d) { frozen::skip_line(d); },
                          [](OldDeck& d, double* const* v, int n, const char* const* names) { frozen::read_group(d, v, n, names); });
}

TEST_P(DeckReaderTable, ReadsAsTheOldReader) {
    for (const char* line_end : {"\n", "\r\n"}) {
        std::string text;
        for (const std::string& line : GetParam().lines) text += line + line_end;
        for (const std::size_t block : {1, 3, 65536}) {
            EXPECT_TRUE(read_new(text, block) == read_old(text, 65536)) << "blocks of " << block;
        }
    }
}

// A random deck: the usual layout with values drawn from many forms, then
// bytes inserted, deleted or replaced.
std::string random_deck(std::mt19937_64& rng) {
    static const char* const VALUES[] = {
        "50000.0", "1.01E5", "30.0", "273.15", "300.0", "1.3E-3", "1.25E6", "5.0D4", "2.5-3", "1+5",
        "T", ".F.", "TRUE", "4*1.0", "2*", "3*7", "*5", "1E400", "1E5.0", "'ab'", "'it''s'", "\"x y\"",
        "1,603,802", "-0.0", ".5", "1E", "(1)", "2*'q'", "x*'a b'", "1.5x", "/", ",", ",,", "+", "."};
    static const char* const SEPARATORS[] = {" ", "  ", "\t", ",", " , ", "\n", "\r\n", ", "};
    static const char ALPHABET[] = " \t\r\n,/*'\"0123456789.+-eEdDqQtTfF()x";
    static const char* const GOOD[] = {"50000.0", "1.01E5", "30.0", "273.15", "3+2", "1.3E-3", "1.25E6",
                                       "5.0D4", "T", ".F.", "4*1.0", "2*", "-0.0", ".5", "1E", "/", ",", ",,"};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // A third of the decks from good values only, a third from all, a
    // third from all and mutated.
    const std::size_t mode = pick(3);
    std::string deck = pick(4) == 0 ? "" : "title";
    deck += pick(3) == 0 ? "\r\n" : "\n";
    for (int group = 0; group < 2; ++group) {
        const int n = group == 0 ? 4 : 3;
        for (int i = 0; i < n + static_cast<int>(pick(3)) - 1; ++i) {
            deck += mode == 0 ? GOOD[pick(std::size(GOOD))] : VALUES[pick(std::size(VALUES))];
            deck += SEPARATORS[pick(std::size(SEPARATORS))];
        }
        deck += group == 0 ? (pick(2) ? "\ntitle\n" : "\r\nt\r\n") : (pick(2) ? "\n" : "");
    }
    for (std::size_t m = mode == 2 ? 1 + pick(4) : 0; m > 0 && !deck.empty(); --m) {
        const std::size_t at = pick(deck.size());
        const char c = ALPHABET[pick(sizeof ALPHABET - 1)];
        switch (pick(3)) {
            case 0: deck.insert(deck.begin() + static_cast<long>(at), c); break;
            case 1: deck.erase(at, 1); break;
            default: deck[at] = c; break;
        }
    }
    if (mode != 0 && pick(8) == 0) deck.resize(pick(deck.size() + 1));
    return deck;
}

// VAULTMIX_EXHAUSTIVE=1 reads five million decks; else a few thousand.
TEST(DeckReaderDifferential, RandomDecksReadAsTheOldReader) {
    const char* exhaustive = std::getenv("VAULTMIX_EXHAUSTIVE");
    const long count = exhaustive != nullptr && std::string(exhaustive) == "1" ? 5'000'000 : 20'000;
    std::mt19937_64 rng(20261214);
    long differing = 0, failed = 0;
    const std::size_t blocks[] = {1, 2, 3, 7, 64, 65536};
    for (long i = 0; i < count; ++i) {
        const std::string deck = random_deck(rng);
        const std::size_t block = blocks[rng() % std::size(blocks)];
        const DeckResult now = read_new(deck, block), before = read_old(deck, 65536);
        failed += now.diagnostic != 0;
        // Lines in small pieces: the same, but for the text of a quoted
        // string, which the old reader showed from the latest piece on.
        DeckResult pieces = read_old_in_pieces(deck, 1 + rng() % 5);
        if (pieces.locator.find("is a quoted string") != std::string::npos) pieces.locator = now.locator;
        if (!(now == pieces) && ++differing <= 5) {
            ADD_FAILURE() << "deck \"" << deck << "\" in pieces: new " << now.diagnostic << " " << now.locator
                          << " old " << pieces.diagnostic << " " << pieces.locator;
        }
        if (!(now == before) && ++differing <= 5) {
            ADD_FAILURE() << "deck \"" << deck << "\": new " << now.diagnostic << " " << now.locator << " old "
                          << before.diagnostic << " " << before.locator;
        }
    }
    std::printf("%ld decks, %ld with a diagnostic, %ld differing\n", count, failed, differing);
    EXPECT_EQ(differing, 0);
}

// Decks with lines longer than the old reader's piece: the same outcome,
// except the text of a quoted string across the old piece boundary, which
// the old reader showed from the boundary on.
TEST(DeckReaderDifferential, LongLinesReadAsTheOldReader) {
    constexpr std::size_t MIB = frozen::DECK_LINE_LIMIT;
    const std::string group4 = "50000.0 1.01E5 30.0 273.15", group3 = "300.0 1.3E-3 1.25E6";
    const std::string tail = "\nt\n" + group3 + "\n";
    const std::string doubled = "'" + std::string(10, 'a') + "''" + std::string(2100, 'a') + "' 2 3 4";
    const std::string lim(MIB, 'y');
    const std::string decks[] = {
        "t\n" + std::string(1500000, ' ') + group4 + tail,
        "t\n1" + std::string(1100000, ' ') + " 2 3 4" + tail,
        "t\n\"" + std::string(2000000, 'x'),
        "t\n" + std::string(MIB - 3, ' ') + group4 + tail,
        "t\n" + std::string(MIB - 7, ' ') + "50000.0,1.01E5,30.0,273.15" + tail,
        "t\n" + std::string(MIB - 1, ' ') + "4*7" + tail,
        "t\n" + std::string(MIB - group4.size(), ' ') + group4 + "\r\n" + tail.substr(1),
        "t\n" + std::string(MIB - 1 - group4.size(), ' ') + group4 + "\r\n" + tail.substr(1),
        "t\n" + group4 + " " + std::string(1500000, 'c') + tail,
        std::string(1500000, 't') + "\n" + group4 + tail,
        "t\n1" + std::string(MIB + 16, '0') + " 2 3 4" + tail,
        "t\n" + std::string(MIB - 2, ' ') + "1 2 3 4" + tail,
        lim + "\r\n" + group4 + tail, lim + "\r" + "\n" + group4 + tail, lim + "\rz\n" + group4 + tail,
        "t\n" + lim + "\r\r\n" + tail, "t\n" + lim.substr(4) + " 1 2 3\r" + "4\r\n" + tail,
    };
    for (const std::string& deck : decks) {
        const DeckResult now = read_new(deck, 65536), before = read_old(deck, 65536);
        EXPECT_TRUE(now == before) << deck.substr(0, 20) << "...: new " << now.diagnostic << " " << now.locator
                                   << " old " << before.diagnostic << " " << before.locator;
    }
    const std::string across = "t\n" + std::string(MIB - 5, ' ') + "'abcdefghij' 2 3 4" + tail;
    const DeckResult now = read_new(across, 65536), before = read_old(across, 65536);
    EXPECT_EQ(now.diagnostic, before.diagnostic);
    EXPECT_EQ(before.locator, "vaultmix: vaultmix.dat line 2: \"efghij'\" is a quoted string, not a number (VCONT)\n");
    EXPECT_EQ(now.locator, "vaultmix: vaultmix.dat line 2: \"'abcdefghij'\" is a quoted string, not a number (VCONT)\n");
    const DeckResult d_now = read_new("t\n" + std::string(MIB - 12, ' ') + doubled + tail, 65536);
    const DeckResult d_old = read_old("t\n" + std::string(MIB - 12, ' ') + doubled + tail, 65536);
    EXPECT_EQ(d_now.diagnostic, d_old.diagnostic);
}

}  // namespace
}  // namespace vaultmix
