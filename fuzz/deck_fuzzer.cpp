// Fuzz target: arbitrary bytes as the deck, read from memory; a
// deck that reads goes through start_up and the search with every output
// line kept. For every input: reading and running give the same twice; a
// deck that does not read calls fail() once, with 24 exactly when it ran
// out, else 59 or 64; every line is printable and ends in CR LF; the console
// is the report without the initial blocks' 29 lines, each console line
// after its report line. The layout of the
// lines is the golden transcripts' and the editing tests' to pin.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_deck.hpp"
#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "report/line_sink.hpp"
#include "report/report_observer.hpp"

namespace {

using namespace vaultmix;
using namespace vaultmix::fuzz;

constexpr std::size_t INITIAL_LINES = 29;

Outcome read_checked(std::string_view bytes) {
    MemoryDeck deck(bytes);
    const Outcome o = read_values(deck);
    if (o.diagnostic == 0) {
        // Two titles and two groups take a line each at least.
        CHECK(deck.failures() == 0 && deck.lines() >= 4);
    } else {
        // The deck ran out exactly when the fault shows no text.
        const bool ended = o.fault.text.empty();
        const bool end_reason = o.fault.reason == DeckFaultReason::deck_ended ||
                                o.fault.reason == DeckFaultReason::ended_inside_string;
        CHECK(deck.failures() == 1);
        CHECK((o.diagnostic == DIAG_END_OF_FILE) == ended && ended == end_reason);
        CHECK(ended || o.diagnostic == DIAG_SYNTAX || o.diagnostic == DIAG_CONVERSION);
    }
    return o;
}

struct ConsoleLine {
    std::string text;
    std::size_t report_before;  // report lines written when this one was
    bool operator==(const ConsoleLine&) const = default;
};

class CaptureSink final : public LineSink {
public:
    void put_line(int channel, const char* bytes, std::size_t size) override {
        CHECK(size >= 2 && std::string_view(bytes + size - 2, 2) == "\r\n");
        for (std::size_t i = 0; i + 2 < size; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            CHECK((c >= 0x20 && c <= 0x7E) || c == 0xB0);
        }
        std::string text(bytes, size - 2);
        if (channel == REPORT_CHANNEL) {
            report.push_back(std::move(text));
        } else {
            CHECK(channel == CONSOLE_CHANNEL);
            console.push_back({std::move(text), report.size()});
        }
    }

    std::vector<std::string> report;
    std::vector<ConsoleLine> console;
};

struct Run {
    explicit Run(const DeckValues& values) {
        const double RAIR = start_up(out, values, after_start);
        report_after_start = out.report.size();
        ReportObserver observer(out);
        result = search_equilibrium(observer, after_start, RAIR);
    }
    bool operator==(const Run& o) const {
        const auto figures = [](const SearchResult& r) {
            return std::array<double, 7>{r.TFIN, r.PTFIN, r.PVFIN, r.PAFIN, r.XQUAL, r.MLFIN, r.MVFIN};
        };
        return out.report == o.out.report && out.console == o.out.console && result.end == o.result.end &&
               result.passes == o.result.passes && same_bits(figures(result), figures(o.result)) &&
               same_bits(after_start, o.after_start);
    }

    CaptureSink out;
    std::size_t report_after_start = 0;
    MixState after_start;
    SearchResult result;
};

// Console lines written with no report line between them repeat, in order,
// the report lines just before them; the report lines that no console line
// repeats are the initial blocks of the start-up.
void check_console_mirrors_report(const Run& run) {
    const std::vector<std::string>& report = run.out.report;
    const std::vector<ConsoleLine>& console = run.out.console;
    std::vector<bool> mirrored(report.size(), false);
    for (std::size_t k = 0, end; k < console.size(); k = end) {
        const std::size_t at = console[k].report_before;
        for (end = k; end < console.size() && console[end].report_before == at; ++end) {
        }
        CHECK(at >= end - k);
        for (std::size_t i = 0; i < end - k; ++i) {
            const std::size_t r = at - (end - k) + i;
            CHECK(!mirrored[r] && report[r] == console[k + i].text);
            mirrored[r] = true;
        }
    }
    std::size_t alone = 0;
    for (std::size_t r = 0; r < report.size(); ++r) {
        if (!mirrored[r]) {
            CHECK(r < run.report_after_start);
            ++alone;
        }
    }
    CHECK(alone == INITIAL_LINES);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome first = read_checked(bytes);
    CHECK(first == read_checked(bytes));
    if (first.diagnostic != 0) {
        return 0;
    }

    const Run run(first.values);
    check_console_mirrors_report(run);
    CHECK(run == Run(first.values));
    return 0;
}
