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
    DeckFaultReason reason = DeckFaultReason::deck_ended;
    char character = '\0';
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
        o.reason = failure.fault.reason;
        o.character = failure.fault.character;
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
            EXPECT_EQ(o.reason, whole.reason);
            EXPECT_EQ(o.character, whole.character);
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
                EXPECT_EQ(failure.fault.reason, DeckFaultReason::too_long);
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

// Each malformed value makes the fault carry its own reason, whatever the
// blocks; the deck running out carries where it ran out.
TEST(DeckReader, FaultReasonOfEachMalformedValue) {
    using enum DeckFaultReason;
    const struct {
        std::string value;
        DeckFaultReason reason;
        int diagnostic;
        char character;
    } cases[] = {
        {"1.5x", foreign_character, DIAG_SYNTAX, 'x'},
        {"T(", foreign_character, DIAG_SYNTAX, '('},
        {"1.2.3", second_point, DIAG_SYNTAX, 0},
        {"1E5E2", second_exponent_letter, DIAG_SYNTAX, 0},
        {"+-5", two_signs, DIAG_SYNTAX, 0},
        {"E5", letter_before_digit, DIAG_SYNTAX, 0},
        {".-5", no_mantissa_digit, DIAG_SYNTAX, 0},
        {"-.", no_digit, DIAG_SYNTAX, 0},
        {"+", sign_without_digits, DIAG_SYNTAX, 0},
        {"1E+", exponent_without_digits, DIAG_SYNTAX, 0},
        {"1E5.0", text_after_exponent, DIAG_CONVERSION, 0},
        {"*5", missing_repeat_count, DIAG_SYNTAX, 0},
        {"2.5*1.0", repeat_count_not_whole, DIAG_CONVERSION, 0},
        {"1E400", out_of_range, DIAG_CONVERSION, 0},
        {"1" + std::string(DECK_VALUE_LIMIT, '0'), too_long, DIAG_SYNTAX, 0},
        {"'ab'", quoted_string, DIAG_CONVERSION, 0},
        {"'ab", ended_inside_string, DIAG_END_OF_FILE, 0},
        {"", deck_ended, DIAG_END_OF_FILE, 0},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {DECK_BLOCK, std::size_t{3}}) {
            SCOPED_TRACE("\"" + c.value.substr(0, 12) + "\" in blocks of " + std::to_string(block));
            MemoryDeck deck("7 " + c.value + "\n", block);
            double a = KEEP, b = KEEP;
            double* group[] = {&a, &b};
            try {
                read_group(deck, group, 2);
                ADD_FAILURE() << "read without fault";
            } catch (const DeckFailure& failure) {
                EXPECT_EQ(failure.diagnostic, c.diagnostic);
                EXPECT_EQ(failure.fault.reason, c.reason);
                if (c.reason == foreign_character) {
                    EXPECT_EQ(failure.fault.character, c.character);
                }
                EXPECT_STREQ(failure.fault.value, "a value");
            }
        }
    }
}

// A line far longer than a block reads as its short form, without the
// padding that makes it long: the boundaries of the blocks fall inside a
// value, a run of blanks, a quoted string, a doubled quote, a CR LF and
// right after a value that a comma follows.
TEST(DeckReader, LongLinesReadAsTheirShortForm) {
    const std::string title = "t\n", group4 = "50000.0 1.01E5 30.0 273.15";
    const std::string tail = "\nt\n300.0 1.3E-3 1.25E6\n";
    const std::string doubled = "'" + std::string(10, 'a') + "''" + std::string(2100, 'a') + "' 2 3 4";
    constexpr std::size_t B = DECK_BLOCK;
    const struct {
        std::string before;  // the deck is `before`, `pad` bytes `fill`, `after`
        std::size_t pad;
        char fill;
        std::string after;
        int diagnostic;  // of both
    } cases[] = {
        {title, 3 * B, ' ', group4 + tail, 0},
        {title + "1", 3 * B, ' ', " 2 3 4" + tail, 0},
        {title + "\"", 3 * B, 'x', "", DIAG_END_OF_FILE},
        {title, B - 5, ' ', group4 + tail, 0},
        {title, B - 9, ' ', "50000.0,1.01E5,30.0,273.15" + tail, 0},
        {title, B - 3, ' ', "4*7" + tail, 0},
        {title, B - 14, ' ', doubled + tail, DIAG_SYNTAX},
        {title, B - 2 - group4.size(), ' ', group4 + "\r\n" + tail.substr(1), 0},
        {title, B - 3 - group4.size(), ' ', group4 + "\r\n" + tail.substr(1), 0},
        {title, B - 7, ' ', "'abcdefghij' 2 3 4" + tail, DIAG_CONVERSION},
        {title + group4 + " ", 3 * B, 'c', tail, 0},
        {"", 3 * B, 't', "\n" + group4 + tail, 0},
    };
    const auto outcome = [](const std::string& text, std::vector<double>& values) {
        MemoryDeck deck(text);
        double* v[7];
        for (std::size_t i = 0; i < 7; ++i) v[i] = &values[i];
        try {
            skip_line(deck);
            read_group(deck, v, 4);
            skip_line(deck);
            read_group(deck, v + 4, 3);
        } catch (const DeckFailure& f) {
            return std::make_pair(f.diagnostic, f.fault.text);
        }
        return std::make_pair(0, std::string());
    };
    for (const auto& c : cases) {
        std::vector<double> long_values(7, KEEP), short_values(7, KEEP);
        const auto long_form = outcome(c.before + std::string(c.pad, c.fill) + c.after, long_values);
        const auto short_form = outcome(c.before + c.after, short_values);
        EXPECT_EQ(long_form.first, c.diagnostic) << c.after;
        EXPECT_EQ(long_form, short_form) << c.after;
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(bits(long_values[i]), bits(short_values[i])) << c.after << " variable " << i;
        }
    }
}

}  // namespace
}  // namespace vaultmix
