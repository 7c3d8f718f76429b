// Turns a recorded run (record.cmake) into the data of a floor program: the
// report, console and standard-error bytes and the order of the line writes.
//
//   vaultmix_floor_gen RECORD_DIR OUTPUT.inc
//
// The bytes are the recorded ones. The order of the writes is the program's
// own: the generator runs the same deck through the start-up and the search
// on a sink that notes each line's channel and size, and refuses to write
// anything unless the lines it saw are byte for byte the recorded files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "report/line_sink.hpp"
#include "run/deck_input.hpp"
#include "run/startup.hpp"

namespace {

using namespace vaultmix;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "vaultmix_floor_gen: %s\n", message.c_str());
    std::exit(1);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        die("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The deck from memory, split as the deck channel splits it.
class MemoryDeck final : public DeckInput {
public:
    explicit MemoryDeck(std::string bytes) : bytes_(std::move(bytes)) {}
    bool next_line(std::string& line) override {
        if (pos_ >= bytes_.size()) {
            return false;
        }
        std::size_t lf = bytes_.find('\n', pos_);
        std::size_t next = lf == std::string::npos ? bytes_.size() : lf + 1;
        std::size_t end = lf == std::string::npos ? bytes_.size() : lf;
        if (end > pos_ && lf != std::string::npos && bytes_[end - 1] == '\r') {
            --end;
        }
        line.assign(bytes_, pos_, end - pos_);
        pos_ = next;
        return true;
    }
    [[noreturn]] void fail(int diagnostic) override {
        die("the deck does not read (diagnostic " + std::to_string(diagnostic) +
            "): a floor needs a run that reaches the search");
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

struct Line {
    int channel;
    std::string bytes;
};

class OrderSink final : public LineSink {
public:
    void put_line(int channel, const char* bytes, std::size_t size) override {
        lines.push_back({channel, std::string(bytes, size)});
    }
    std::vector<Line> lines;
};

// One C++ string literal per piece, octal escapes for everything that is not
// plain printable ASCII (octal: an escape never swallows a following digit).
void put_literal(std::ostream& out, const std::string& bytes) {
    out << "    \"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out << c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out << esc;
        }
    }
    out << "\"\n";
}

void put_array(std::ostream& out, const char* name, const std::vector<std::string>& pieces) {
    out << "inline constexpr char " << name << "[] =\n";
    if (pieces.empty()) {
        out << "    \"\"\n";
    }
    for (const std::string& piece : pieces) {
        put_literal(out, piece);
    }
    out << "    ;\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        die("usage: vaultmix_floor_gen RECORD_DIR OUTPUT.inc");
    }
    const std::string dir = argv[1];
    const std::string deck_bytes = read_file(dir + "/vaultmix.dat");
    const std::string report = read_file(dir + "/vaultmix.out");
    const std::string console = read_file(dir + "/console.bin");
    const std::string stderr_text = read_file(dir + "/stderr.bin");
    const int status = std::atoi(read_file(dir + "/status.txt").c_str());

    MemoryDeck deck(deck_bytes);
    DeckValues values;
    MixState state;
    OrderSink sink;
    read_deck(deck, values);
    const double RAIR = start_up(sink, values, state);
    const SearchEnd end = search_equilibrium(sink, state, RAIR).end;
    const int expected_status = end == SearchEnd::converged ? 0 : end == SearchEnd::no_root ? 1 : 2;

    std::vector<std::string> report_lines, console_lines;
    std::string seen_report, seen_console;
    for (const Line& line : sink.lines) {
        if (line.channel == REPORT_CHANNEL) {
            report_lines.push_back(line.bytes);
            seen_report += line.bytes;
        } else if (line.channel == CONSOLE_CHANNEL) {
            console_lines.push_back(line.bytes);
            seen_console += line.bytes;
        } else {
            die("a line on unexpected channel " + std::to_string(line.channel));
        }
    }
    if (seen_report != report) {
        die("the recorded report differs from the lines of the search on the same deck");
    }
    if (seen_console != console) {
        die("the recorded console differs from the lines of the search on the same deck");
    }
    if (status != expected_status) {
        die("the recorded exit status " + std::to_string(status) + " is not the search's " +
            std::to_string(expected_status));
    }
    if (report_lines.empty()) {
        die("the run wrote no report line");
    }

    std::ostringstream out;
    out << "// Generated by vaultmix_floor_gen from a recorded run; do not edit.\n"
        << "// " << report_lines.size() << " report lines, " << console_lines.size()
        << " console lines, exit status " << status << ".\n\n"
        << "inline constexpr int FLOOR_STATUS = " << status << ";\n\n";
    put_array(out, "FLOOR_REPORT", report_lines);
    out << '\n';
    put_array(out, "FLOOR_CONSOLE", console_lines);
    out << '\n';
    put_array(out, "FLOOR_STDERR", stderr_text.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{stderr_text});
    out << "\n// Every line write in the program's order: channel (6 report, -1 console)"
           " and size.\n"
        << "inline constexpr FloorWrite FLOOR_WRITES[] = {\n";
    for (const Line& line : sink.lines) {
        out << "    {" << line.channel << ", " << line.bytes.size() << "},\n";
    }
    out << "};\n";

    const std::string text = out.str();
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    if (!(f << text) || !f.flush()) {
        die(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
