// The deck reader: one line skipped, or one group of values read in the
// free-form value list. A group is read by a GroupReader that lives for that
// one call, so nothing (position, pending repeat, slash) carries over from one
// group to the next.
#include "run/deck_reader.hpp"

#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vaultmix {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// A value (number or logical word) ends at one of these or at the line end.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Longest quoted string content that still counts as a string rather than as
// a syntax error; a doubled quote is one character, a line break none.
constexpr unsigned long long MAX_STRING_LENGTH = 2049;

// Exponent digit strings of any length are accumulated up to this bound
// only: it lies so far outside the double range that no mantissa, leading
// zeros included, can bring the value back into it.
constexpr long long EXPONENT_LIMIT = 1'000'000'000'000'000LL;

class GroupReader {
public:
    explicit GroupReader(DeckInput& deck) : deck_(deck) {}

    void read(double* const* variables, int n);

private:
    enum class Item { Null, Value, Slash };

    [[noreturn]] void fail(int diagnostic);
    void read_line();
    void continue_on_next_line();
    Item next_item();
    int repeat_count(std::size_t begin, std::size_t star);
    double read_value(std::size_t begin, std::size_t end);
    [[noreturn]] void read_string(std::size_t begin);
    double read_number(std::size_t begin, std::size_t end);

    DeckInput& deck_;
    std::string line_;
    std::string text_;  // a number rewritten in the form from_chars reads
    std::size_t pos_ = 0;
    bool cut_ = false;  // line_ is only the start of a longer line
    // True right after a value: the first comma that follows is then a plain
    // separator, every further one a null value.
    bool after_value_ = false;
    // The item found by next_item(): its value (Item::Value) and how many
    // variables it covers (a repeat count, else 1).
    double value_ = 0.0;
    int count_ = 1;
};

// DeckInput::fail never returns, but a virtual call does not carry that to
// the compiler; the abort makes every diagnostic a visible end of the path.
void GroupReader::fail(int diagnostic) {
    deck_.fail(diagnostic);
    std::abort();
}

void GroupReader::read_line() {
    if (!deck_.next_line(line_)) {
        fail(DIAG_END_OF_FILE);
    }
    pos_ = 0;
    cut_ = deck_.line_cut();
    after_value_ = false;
}

// Reading goes on past the end of line_: a value or string that runs into
// the part of a long line that was not kept is too long to be read.
void GroupReader::continue_on_next_line() {
    if (cut_) {
        fail(DIAG_SYNTAX);
    }
    read_line();
}

void GroupReader::read(double* const* variables, int n) {
    read_line();
    bool slash = false;
    int repeat_left = 0;
    bool repeat_null = false;
    double repeat_value = 0.0;
    for (int i = 0; i < n; ++i) {
        if (slash) {
            break;
        }
        if (repeat_left > 0) {
            if (!repeat_null) {
                *variables[i] = repeat_value;
            }
            --repeat_left;
            continue;
        }
        switch (next_item()) {
            case Item::Slash:
                slash = true;
                break;
            case Item::Null:
                repeat_null = true;
                repeat_left = count_ - 1;
                break;
            case Item::Value:
                *variables[i] = value_;
                repeat_null = false;
                repeat_value = value_;
                repeat_left = count_ - 1;
                break;
        }
    }
    // The rest of the current line is dropped with line_: the next deck
    // operation starts on the following line.
}

GroupReader::Item GroupReader::next_item() {
    count_ = 1;
    for (;;) {
        while (pos_ < line_.size() && is_blank(line_[pos_])) {
            ++pos_;
        }
        if (pos_ == line_.size()) {
            continue_on_next_line();
            continue;
        }
        const char c = line_[pos_];
        if (c == ',') {
            ++pos_;
            if (after_value_) {
                after_value_ = false;
                continue;
            }
            return Item::Null;
        }
        if (c == '/') {
            return Item::Slash;
        }
        break;
    }

    if (is_quote(line_[pos_])) {
        read_string(pos_);
    }
    // A logical word runs to its end whatever it holds: an asterisk in it
    // makes no repeat count.
    const std::size_t letter = line_[pos_] == '.' ? pos_ + 1 : pos_;
    const bool word = letter < line_.size() && is_logical_letter(line_[letter]);
    std::size_t end = pos_;
    std::size_t star = std::string::npos;
    while (end < line_.size() && !ends_value(line_[end])) {
        if (!word && line_[end] == '*' && star == std::string::npos) {
            star = end;
        }
        ++end;
    }
    if (end == line_.size() && cut_) {
        fail(DIAG_SYNTAX);
    }
    if (star == std::string::npos) {
        value_ = read_value(pos_, end);
        pos_ = end;
        after_value_ = true;
        return Item::Value;
    }

    count_ = repeat_count(pos_, star);
    const std::size_t after = star + 1;
    if (after == line_.size()) {
        pos_ = after;
        return Item::Null;
    }
    const char c = line_[after];
    if (is_blank(c)) {
        // The blank belongs to the repeat; what follows stands as after a value.
        pos_ = after + 1;
        after_value_ = true;
        return Item::Null;
    }
    if (c == ',') {
        pos_ = after + 1;
        after_value_ = false;
        return Item::Null;
    }
    if (c == '/') {
        // The slash is the next item once the repeated nulls are given.
        pos_ = after;
        return Item::Null;
    }
    value_ = read_value(after, end);
    pos_ = end;
    after_value_ = true;
    return Item::Value;
}

// The text before the asterisk: an optional sign and digits. A count of zero
// or less acts as 1; a huge count is held at INT_MAX, as no group comes near
// it. Any other text is diagnosed as a number would be, and a count that
// reads as a number but not as a whole one is a conversion error.
int GroupReader::repeat_count(std::size_t begin, std::size_t star) {
    std::size_t p = begin;
    const bool negative = p < star && line_[p] == '-';
    if (p < star && is_sign(line_[p])) {
        ++p;
    }
    bool whole = p < star;
    long long count = 0;
    for (; p < star; ++p) {
        if (!is_digit(line_[p])) {
            whole = false;
            break;
        }
        if (count < INT_MAX) {
            count = count * 10 + (line_[p] - '0');
        }
    }
    if (!whole) {
        read_number(begin, star);
        fail(DIAG_CONVERSION);
    }
    if (negative || count == 0) {
        return 1;
    }
    return count < INT_MAX ? static_cast<int>(count) : INT_MAX;
}

// A value standing in [begin, end): a quoted string, a logical word or a
// number. `end` is where a number or word ends; a string finds its own end.
double GroupReader::read_value(std::size_t begin, std::size_t end) {
    const char c = line_[begin];
    if (is_quote(c)) {
        read_string(begin);
    }
    const std::size_t letter = c == '.' ? begin + 1 : begin;
    if (letter < end && is_logical_letter(line_[letter])) {
        // The rest of the word is not looked at, except that a parenthesis in
        // it makes no word at all.
        for (std::size_t p = begin; p < end; ++p) {
            const char w = line_[p];
            if (w == '(' || w == ')') {
                fail(DIAG_SYNTAX);
            }
        }
        return line_[letter] == 'T' || line_[letter] == 't' ? -1.0 : 0.0;
    }
    return read_number(begin, end);
}

// A quoted string is never a valid value. It is scanned to its closing quote,
// over as many lines as it takes, only to choose the diagnostic: the deck
// ending first, an overlong string, or a string where a number belongs.
void GroupReader::read_string(std::size_t begin) {
    const char quote = line_[begin];
    std::size_t p = begin + 1;
    unsigned long long length = 0;
    for (;;) {
        if (p == line_.size()) {
            continue_on_next_line();
            p = 0;
            continue;
        }
        if (line_[p] == quote) {
            if (p + 1 < line_.size() && line_[p + 1] == quote) {
                ++length;
                p += 2;
                continue;
            }
            break;
        }
        ++length;
        ++p;
    }
    fail(length > MAX_STRING_LENGTH ? DIAG_SYNTAX : DIAG_CONVERSION);
}

// A number in [begin, end): [sign] mantissa [exponent], where the exponent is
// a letter E/D/Q (either case) with an optional signed digit string, or a
// sign with digits and no letter. The syntax checks run in a fixed order so
// that each malformed form gets one definite diagnostic.
double GroupReader::read_number(std::size_t begin, std::size_t end) {
    bool any_digit = false;
    int points = 0;
    int letters = 0;
    bool sign_open = false;  // a sign seen and no digit after it yet
    for (std::size_t p = begin; p < end; ++p) {
        const char c = line_[p];
        if (is_digit(c)) {
            any_digit = true;
        } else if (c == '.') {
            ++points;
        } else if (is_exponent_letter(c)) {
            ++letters;
        } else if (!is_sign(c)) {
            fail(DIAG_SYNTAX);
        }
    }
    if (points > 1 || letters > 1) {
        fail(DIAG_SYNTAX);
    }
    for (std::size_t p = begin; p < end; ++p) {
        const char c = line_[p];
        if (is_sign(c)) {
            if (sign_open) {
                fail(DIAG_SYNTAX);
            }
            sign_open = true;
        } else if (is_digit(c)) {
            sign_open = false;
        }
    }
    for (std::size_t p = begin; p < end && !is_digit(line_[p]); ++p) {
        if (is_exponent_letter(line_[p])) {
            fail(DIAG_SYNTAX);
        }
    }
    if (!any_digit || is_sign(line_[end - 1])) {
        fail(DIAG_SYNTAX);
    }

    std::size_t p = begin;
    const bool negative = line_[p] == '-';
    if (is_sign(line_[p])) {
        ++p;
    }
    const std::size_t mantissa_begin = p;
    long long mantissa_digits = 0;
    long long integer_digits = -1;  // digits before the point; -1: no point
    long long first_nonzero = -1;   // index of the leading nonzero digit
    for (; p < end && (is_digit(line_[p]) || line_[p] == '.'); ++p) {
        if (line_[p] == '.') {
            integer_digits = mantissa_digits;
            continue;
        }
        if (first_nonzero < 0 && line_[p] != '0') {
            first_nonzero = mantissa_digits;
        }
        ++mantissa_digits;
    }
    const std::size_t mantissa_end = p;
    if (mantissa_digits == 0) {
        // A point alone before a sign exponent, as in .-5.
        fail(DIAG_SYNTAX);
    }
    if (integer_digits < 0) {
        integer_digits = mantissa_digits;
    }

    bool exponent_negative = false;
    std::size_t exponent_begin = p;
    if (p < end) {
        const bool letter = is_exponent_letter(line_[p]);
        if (letter) {
            ++p;
        }
        const bool sign = p < end && is_sign(line_[p]);
        if (sign) {
            exponent_negative = line_[p] == '-';
            ++p;
        }
        if ((sign || !letter) && (p == end || !is_digit(line_[p]))) {
            fail(DIAG_SYNTAX);
        }
        exponent_begin = p;
        while (p < end && is_digit(line_[p])) {
            ++p;
        }
        if (p != end) {
            fail(DIAG_CONVERSION);
        }
    }
    const std::size_t exponent_end = p;

    text_.clear();
    if (negative) {
        text_ += '-';
    }
    text_.append(line_, mantissa_begin, mantissa_end - mantissa_begin);
    if (exponent_begin < exponent_end) {
        text_ += 'e';
        if (exponent_negative) {
            text_ += '-';
        }
        text_.append(line_, exponent_begin, exponent_end - exponent_begin);
    }

    double value = 0.0;
    const char* const first = text_.data();
    const char* const last = first + text_.size();
    const std::from_chars_result result =
        std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc() && result.ptr == last) {
        return value;
    }
    if (result.ec != std::errc::result_out_of_range) {
        fail(DIAG_SYNTAX);
    }

    // Out of range: overflow when the leading nonzero digit stands at 10^0 or
    // above, else underflow below the smallest subnormal, which gives zero
    // with the sign of the mantissa.
    long long exponent = 0;
    for (std::size_t e = exponent_begin; e < exponent_end; ++e) {
        if (exponent < EXPONENT_LIMIT) {
            exponent = exponent * 10 + (line_[e] - '0');
        }
    }
    if (exponent_negative) {
        exponent = -exponent;
    }
    const long long leading =
        first_nonzero < 0 ? -1 : integer_digits - 1 - first_nonzero + exponent;
    if (leading >= 0) {
        fail(DIAG_CONVERSION);
    }
    return negative ? -0.0 : 0.0;
}

}  // namespace

void skip_line(DeckInput& deck) {
    if (!deck.skip_line()) {
        deck.fail(DIAG_END_OF_FILE);
    }
}

void read_group(DeckInput& deck, double* const* variables, int n) {
    GroupReader reader(deck);
    reader.read(variables, n);
}

}  // namespace vaultmix
