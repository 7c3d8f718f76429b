// The deck reader: one line skipped, or one group of values read in the
// free-form value list. A group is read by a GroupReader that lives for that
// one call, so nothing (position, pending repeat, slash) carries over from one
// group to the next. A group finds its items (separators, a token and its
// repeat count) straight from the deck's stream and reads a number with
// scan_number() and convert(); a fault is located with the reason the scan
// or conversion gives.
#include "run/deck_reader.hpp"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/deck_locator.hpp"
#include "run/number_scan.hpp"
#include "run/scan_error.hpp"

namespace vaultmix {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// A value (number or logical word) ends at one of these or at the line end.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Longest quoted string content that still counts as a string rather than as
// a syntax error; a doubled quote is one character, a line break none.
constexpr unsigned long long MAX_STRING_LENGTH = 2049;

// Reads one group straight from the deck's stream, a character at a time:
// separators are passed over where they stand, and only the value being
// read is held (up to DECK_VALUE_LIMIT characters), so a long line reads
// as a short one does.
class GroupReader {
public:
    GroupReader(DeckInput& deck, const char* const* names)
        : deck_(deck), in_(deck.stream()), names_(names) {}

    void read(double* const* variables, int n);

private:
    enum class Item { Null, Value, Slash };
    static constexpr int LINE_END = DeckStream::LINE_END;

    [[noreturn]] void fail(int diagnostic, DeckFaultReason reason = DeckFaultReason::deck_ended,
                           char character = '\0');
    [[noreturn]] void fail(ScanError error, char character = '\0');
    void read_line();
    Item next_item();
    bool separator_item(Item& item);
    bool is_word() const;
    void read_token(bool stop_at_string);
    Item repeat_item();
    int repeat_count();
    double read_value(std::string_view value);
    [[noreturn]] void read_string();
    double read_number(std::string_view number);

    DeckInput& deck_;
    DeckStream& in_;
    const char* const* names_;  // names of the group's variables, or nullptr
    int index_ = 0;             // the variable being read
    // Why the deck ran out: plainly, or inside a quoted string.
    DeckFaultReason end_reason_ = DeckFaultReason::deck_ended;
    // The value being read as it stands in the deck: the text a fault shows.
    std::string token_;
    std::size_t star_ = std::string::npos;  // its first asterisk that makes a repeat count
    bool string_after_star_ = false;        // the stream stands on a quote right after it
    std::string text_;  // a number rewritten in the form from_chars reads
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
void GroupReader::fail(int diagnostic, DeckFaultReason reason, char character) {
    DeckFault fault;
    fault.value = names_ != nullptr ? names_[index_] : "a value";
    if (diagnostic == DIAG_END_OF_FILE) {
        fault.reason = end_reason_;
    } else {
        fault.text = token_;
        fault.reason = reason;
        fault.character = character;
    }
    deck_.locate(fault);
    deck_.fail(diagnostic);
    std::abort();
}

// A number that fails to scan or convert: the reason's diagnostic, located
// with the reason.
void GroupReader::fail(ScanError error, char character) {
    fail(scan_error_diagnostic(error), deck_fault_reason(error), character);
}

void GroupReader::read_line() {
    if (!in_.next_line()) {
        fail(DIAG_END_OF_FILE);
    }
    after_value_ = false;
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
        index_ = i;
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
    // The rest of the current line is passed over by the next deck
    // operation, which starts on the following line.
}

// Contract: leaves the stream on the first character of a value and returns
// false, or returns true with `item` a null value (a comma that is not the
// plain separator after a value) or a slash (the stream left on it). Reads
// further lines while the current one holds only blanks and separators.
bool GroupReader::separator_item(Item& item) {
    for (;;) {
        int c = in_.peek();
        while (c == ' ' || c == '\t') {
            in_.advance();
            c = in_.peek();
        }
        if (c == LINE_END) {
            read_line();
            continue;
        }
        if (c == ',') {
            in_.advance();
            if (after_value_) {
                after_value_ = false;
                continue;
            }
            item = Item::Null;
            return true;
        }
        if (c == '/') {
            item = Item::Slash;
            return true;
        }
        return false;
    }
}

// Whether the token read so far starts a logical word (a letter T or F,
// after a point or not), in which an asterisk makes no repeat count.
bool GroupReader::is_word() const {
    const std::size_t letter = !token_.empty() && token_[0] == '.' ? 1 : 0;
    return letter < token_.size() && is_logical_letter(token_[letter]);
}

// Contract: the stream stands on a value that is not a quoted string, or on
// the rest of one read before. Appends to token_ up to the value's end (a
// blank, comma, slash or the line end) and records in star_ its first
// asterisk outside a logical word. With `stop_at_string`, a quote right
// after that asterisk ends the reading there: a repeated quoted string.
// A value longer than DECK_VALUE_LIMIT is too long to be read.
void GroupReader::read_token(bool stop_at_string) {
    for (int c = in_.peek(); c != LINE_END && !ends_value(static_cast<char>(c)); c = in_.peek()) {
        if (token_.size() == DECK_VALUE_LIMIT) {
            fail(DIAG_SYNTAX, DeckFaultReason::too_long);
        }
        token_ += static_cast<char>(c);
        in_.advance();
        if (c == '*' && star_ == std::string::npos && !is_word()) {
            star_ = token_.size() - 1;
            const int next = in_.peek();
            string_after_star_ = stop_at_string && next != LINE_END && is_quote(static_cast<char>(next));
            if (string_after_star_) {
                return;
            }
        }
    }
}

// Contract: token_ holds a repeat count and its asterisk at star_. Sets
// count_ and returns what follows: a repeated value, or repeated nulls when
// the asterisk ends the value.
GroupReader::Item GroupReader::repeat_item() {
    count_ = repeat_count();
    if (string_after_star_) {
        read_string();
    }
    if (star_ + 1 < token_.size()) {
        value_ = read_value(std::string_view(token_).substr(star_ + 1));
        after_value_ = true;
        return Item::Value;
    }
    const int c = in_.peek();
    if (c == ' ' || c == '\t') {
        // The blank belongs to the repeat; what follows stands as after a value.
        in_.advance();
        after_value_ = true;
    } else if (c == ',') {
        in_.advance();
        after_value_ = false;
    }
    // A slash is the next item once the repeated nulls are given.
    return Item::Null;
}

// Contract: returns the next item of the group, reading lines as needed;
// for Item::Value value_ holds it, and count_ is how many variables the item
// covers. A malformed value ends the run.
GroupReader::Item GroupReader::next_item() {
    count_ = 1;
    Item item = Item::Null;
    if (separator_item(item)) {
        return item;
    }
    if (is_quote(static_cast<char>(in_.peek()))) {
        read_string();
    }
    token_.clear();
    star_ = std::string::npos;
    string_after_star_ = false;
    read_token(true);
    if (star_ != std::string::npos) {
        return repeat_item();
    }
    value_ = read_value(token_);
    after_value_ = true;
    return Item::Value;
}

// The text before the asterisk: an optional sign and digits. A count of zero
// or less acts as 1; a huge count is held at INT_MAX, as no group comes near
// it. No text at all is a syntax error, any other text is diagnosed as a
// number would be, and a count that reads as a number but not as a whole one
// is a conversion error; the fault shows the whole value, a quoted string
// after the asterisk included.
int GroupReader::repeat_count() {
    const std::string_view text(token_.data(), star_);
    std::size_t p = 0;
    const bool negative = p < text.size() && text[p] == '-';
    if (p < text.size() && is_sign(text[p])) {
        ++p;
    }
    bool whole = p < text.size();
    long long count = 0;
    for (; p < text.size(); ++p) {
        if (!is_digit(text[p])) {
            whole = false;
            break;
        }
        if (count < INT_MAX) {
            count = count * 10 + (text[p] - '0');
        }
    }
    if (!whole) {
        if (string_after_star_) {
            read_token(false);
        }
        if (star_ == 0) {
            fail(ScanError::missing_repeat_count);
        }
        read_number(std::string_view(token_.data(), star_));
        fail(ScanError::repeat_count_not_whole);
    }
    if (negative || count == 0) {
        return 1;
    }
    return count < INT_MAX ? static_cast<int>(count) : INT_MAX;
}

// A logical word or a number (never a quoted string: those are read from
// the stream before).
double GroupReader::read_value(std::string_view value) {
    const std::size_t letter = value[0] == '.' ? 1 : 0;
    if (letter < value.size() && is_logical_letter(value[letter])) {
        // The rest of the word is not looked at, except that a parenthesis in
        // it makes no word at all.
        const std::size_t parenthesis = value.find_first_of("()");
        if (parenthesis != std::string_view::npos) {
            fail(ScanError::foreign_character, value[parenthesis]);
        }
        return value[letter] == 'T' || value[letter] == 't' ? -1.0 : 0.0;
    }
    return read_number(value);
}

// A quoted string is never a valid value. It is read to its closing quote,
// over as many lines as it takes, only to choose the diagnostic: the deck
// ending first, an overlong string, or a string where a number belongs. The
// fault's text runs from the opening quote, or from the start of the line
// where the string closes, as far as a locator line shows it.
void GroupReader::read_string() {
    const int quote = in_.peek();
    in_.advance();
    token_.assign(1, static_cast<char>(quote));
    end_reason_ = DeckFaultReason::ended_inside_string;
    const auto keep = [this](int c) {
        if (token_.size() <= LOCATOR_TEXT_MAX) {
            token_ += static_cast<char>(c);
        }
    };
    unsigned long long length = 0;
    for (;;) {
        const int c = in_.peek();
        if (c == LINE_END) {
            read_line();
            token_.clear();
            continue;
        }
        in_.advance();
        keep(c);
        if (c == quote) {
            if (in_.peek() != quote) {
                break;
            }
            in_.advance();
            keep(c);
        }
        ++length;
    }
    fail(length > MAX_STRING_LENGTH ? DIAG_SYNTAX : DIAG_CONVERSION, DeckFaultReason::quoted_string);
}

// A number token stands in three stages: scan_number() walks the text once
// into a NumberScan, convert() turns the scan into a double, and
// read_number() reports the first fault either of them found.
double GroupReader::read_number(std::string_view number) {
    const NumberScan scan = scan_number(number);
    if (scan.error != ScanError::none) {
        fail(scan.error, scan.character);
    }
    const Conversion result = convert(scan, text_);
    if (result.error != ScanError::none) {
        fail(result.error);
    }
    return result.value;
}

}  // namespace

void skip_line(DeckInput& deck, std::string* kept, std::size_t keep) {
    DeckStream& in = deck.stream();
    if (!in.next_line()) {
        deck.locate(DeckFault{});
        deck.fail(DIAG_END_OF_FILE);
    }
    if (kept == nullptr) {
        return;
    }
    kept->clear();
    for (int c = in.peek(); c != DeckStream::LINE_END && kept->size() < keep; c = in.peek()) {
        kept->push_back(static_cast<char>(c));
        in.advance();
    }
}

void read_group(DeckInput& deck, double* const* variables, int n, const char* const* names) {
    GroupReader reader(deck, names);
    reader.read(variables, n);
}

}  // namespace vaultmix
