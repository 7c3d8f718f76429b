#include "sweep/summarize.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "model/outside_model.hpp"
#include "model/property_set.hpp"
#include "report/shortest_form.hpp"
#include "sweep/case_run.hpp"
#include "sweep/plot.hpp"
#include "sweep/solve.hpp"
#include "sweep/summary.hpp"
#include "sweep/summary_json.hpp"
#include "run/system_calls.hpp"

namespace vaultmix::sweep {
namespace {

constexpr std::size_t COLUMNS = 19;
// A solve's CSV: its rows hold the solved cases, not a study's cases.
constexpr const char* SOLVE_REFUSAL =
    "a CSV of vaultmix-sweep --solve (target and solution columns): --summarize joins the parts of a grid "
    "or Monte Carlo study; a solve's summary is the one its run printed";
// A case file's study: its columns are its keys, and a not_converged case
// of the fits cannot be judged again without the case file.
constexpr const char* CASE_REFUSAL =
    "a CSV of a study over a case file's keys: --summarize joins the parts of a deck's study; a case file's "
    "study's summary is the one its run printed (each part's, with --part)";
constexpr std::size_t LONGEST_LINE = 4096;  // a row is a few hundred bytes

// A row's fields for the summary.
struct Row {
    DeckValues deck;
    SearchEnd end = SearchEnd::converged;
    bool physical = false;
    double TFIN = 0.0, PTFIN = 0.0, PVFIN = 0.0, PAFIN = 0.0;
    std::uint64_t index = 0, cases = 0;
    std::string_view tag;
};

// Whether a not_converged row of the fits ended at their switch at 100
// degrees C: the CSV does not say, so the case's start-up is made again.
bool row_at_switch(const Row& row, std::string_view properties) {
    if (row.end != SearchEnd::not_converged || properties != "fits") return false;
    const CaseResult again = run_case(row.deck, PropertySet::fits);
    return again.at_switch;
}

bool real(std::string_view s, double& x) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool whole(std::string_view s, std::uint64_t& n) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Whether the figures of a physical row (converged inside the model) are
// what such a run gives: TFIN inside the property set's range, where the
// search brackets its root, positive finite pressures and a quality from 0
// to 1 (within the model's margin).
bool physical_figures(const std::string_view* f, Row& row, std::string_view properties) {
    PropertySet set = PropertySet::fits;
    double& PVFIN = row.PVFIN;
    double& PAFIN = row.PAFIN;
    double XQUAL = 0.0;
    if (!parse_property_set(properties, set) || !real(f[11], PVFIN) || !real(f[12], PAFIN) || !real(f[13], XQUAL)) {
        return false;
    }
    const ValidityRange range = validity_range(set);
    const auto positive = [](double x) { return std::isfinite(x) && x > 0.0; };
    return row.TFIN >= range.low && row.TFIN <= range.high && positive(row.PTFIN) && positive(PVFIN) &&
           positive(PAFIN) && XQUAL >= -QUALITY_MARGIN && XQUAL <= 1.0 + QUALITY_MARGIN;
}

// Reads the final state's columns of fields `f` into `row`: "" or how the
// row contradicts itself (a no_root row has no final state and no pass; a
// search with a final state made passes, at most 1000; a converged one
// inside the model has the figures such a run gives).
std::string final_state_fault(const std::string_view* f, Row& row) {
    std::uint64_t passes = 0;
    if (!whole(f[8], passes) || passes > 1000) return "its passes column is not a whole number from 0 to 1000";
    if (row.end == SearchEnd::no_root) {
        for (int k = 9; k <= 14; ++k) {
            if (!f[k].empty()) return "its ending is no_root, yet it has a final state";
        }
        return passes == 0 ? "" : "its ending is no_root, yet it made passes";
    }
    if (passes == 0) return "its search has a final state, yet it made no pass";
    if (!real(f[9], row.TFIN) || !real(f[10], row.PTFIN) || (f[14] != "yes" && f[14] != "no")) {
        return "its final state is not whole";
    }
    row.physical = f[14] == "yes";
    if (row.physical && row.end != SearchEnd::converged) return "it is physical, yet its search did not converge";
    if (row.physical && !physical_figures(f, row, f[18])) {
        return "it is physical, yet its figures are not a converged state inside the model";
    }
    return "";
}

// Parses one line (without its line feed); "" or what is wrong with it.
std::string parse_row(std::string_view line, Row& row) {
    std::string_view f[COLUMNS];
    std::size_t n = 0;
    for (std::size_t start = 0;; ++n) {
        const std::size_t comma = line.find(',', start);
        if (n < COLUMNS) f[n] = line.substr(start, comma - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (n + 1 == COLUMNS + 2) return SOLVE_REFUSAL;
    if (n + 1 != COLUMNS) return "it has " + std::to_string(n + 1) + " columns, not " + std::to_string(COLUMNS);
    for (int v = 0; v < VARIABLE_COUNT; ++v) {
        if (!real(f[v], value_of(row.deck, v))) return "column " + std::to_string(v + 1) + " is not a number";
    }
    if (f[7] == "converged") row.end = SearchEnd::converged;
    else if (f[7] == "no_root") row.end = SearchEnd::no_root;
    else if (f[7] == "not_converged") row.end = SearchEnd::not_converged;
    else return "its ending is not converged, no_root or not_converged";
    if (f[18] != "fits" && f[18] != "if97") return "its property set is not fits or if97";
    if (const std::string why = final_state_fault(f, row); !why.empty()) return why;
    if (!whole(f[15], row.index) || !whole(f[16], row.cases) || row.index >= row.cases) {
        return "its case and cases columns are not a case of the study";
    }
    // The tag and the property set together: parts run on different sets
    // are different studies.
    row.tag = std::string_view(f[17].data(), static_cast<std::size_t>(f[18].data() + f[18].size() - f[17].data()));
    return "";
}

// A run of consecutive cases in one file.
struct Stretch {
    std::uint64_t first = 0, last = 0;  // cases [first, last)
    std::size_t file = 0;
    std::uint64_t line = 0;  // the line of case `first`
};

// What the files hold so far.
class Reader {
public:
    Reader(const std::vector<std::string>& files, const BoundSettings& bound) : files_(files), bound_(bound) {}
    bool read_file(std::size_t k, std::string& error);
    bool finish(std::string& text, std::string& error);
    // The summary's JSON, once finish() has made the text.
    std::string json() const;
    // Sends every row to the plot, in case order, titled by `title`. False
    // with `error` when a file's rows are not consecutive cases.
    bool plot(const std::string& name, PlotFile file, const std::string& title, std::string& error);
    // False with `error` when `deck` is not the base of the study read.
    bool check_deck(const BaseDeck& deck, std::string& error) const;

private:
    bool take_line(std::string_view line, std::string& error);
    bool take_row(const Row& row, std::string& error);
    void plot_row(const Row& row);

    const std::vector<std::string>& files_;
    BoundSettings bound_;
    DeckValues base_;  // the first row's deck: the values the study does not vary
    std::size_t file_ = 0;
    std::uint64_t line_ = 0;
    std::string tag_;
    std::uint64_t cases_ = 0;
    std::size_t tag_file_ = 0;
    std::uint64_t tag_line_ = 0;
    Study outline_;  // the study's kind and varied values, from its tag
    SummaryShape shape_;
    Plot* plot_ = nullptr;  // the second pass, for the plot
    PlotFrame frame_;
    std::optional<Tally> tally_;
    Share share_;
    ReleaseVerdict release_;  // the rows' releases judged as their runs judged them
    std::vector<Stretch> stretches_;
};

bool Reader::read_file(std::size_t k, std::string& error) {
    file_ = k;
    line_ = 0;
    const int fd = sys::open(files_[k].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + files_[k] + ": " + std::strerror(errno);
        return false;
    }
    std::string pending;
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = sys::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "error reading " + files_[k] + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0) break;
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; ok && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            ok = take_line(std::string_view(pending).substr(start, end - start), error);
        }
        pending.erase(0, start);
        if (ok && pending.size() > LONGEST_LINE) {
            ++line_;
            error = files_[k] + " line " + std::to_string(line_) + ": not a row of vaultmix-sweep (too long)";
            ok = false;
        }
        if (!ok) break;
    }
    sys::close(fd);
    if (ok && !pending.empty()) {
        error = files_[k] + " line " + std::to_string(line_ + 1) + ": the last row has no line end (cut short?)";
        ok = false;
    }
    return ok;
}

bool Reader::take_line(std::string_view line, std::string& error) {
    ++line_;
    const std::string where = files_[file_] + " line " + std::to_string(line_) + ": ";
    const std::string_view header(csv_header(), std::strlen(csv_header()) - 1);
    // The header of a case file's study, or one of its rows by its tag.
    if (line.find(",phase,case,cases,study,") != std::string_view::npos ||
        line.find(",case-grid:") != std::string_view::npos || line.find(",case-mc:") != std::string_view::npos) {
        error = where + CASE_REFUSAL;
        return false;
    }
    if (line.starts_with("VCONT,")) {
        if (line == header) return true;
        if (std::string solve = solve_header(); line == std::string_view(solve).substr(0, solve.size() - 1)) {
            error = where + SOLVE_REFUSAL;
            return false;
        }
        error = where + "the header is not this version's: " + std::string(header);
        return false;
    }
    Row row;
    if (const std::string why = parse_row(line, row); !why.empty()) {
        error = where + (why == SOLVE_REFUSAL ? why : "not a row of vaultmix-sweep: " + why);
        return false;
    }
    return take_row(row, error);
}

bool Reader::take_row(const Row& row, std::string& error) {
    const std::string where = files_[file_] + " line " + std::to_string(line_) + ": ";
    if (!tally_) {
        tag_ = row.tag;
        cases_ = row.cases;
        tag_file_ = file_;
        tag_line_ = line_;
        if (!study_from_tag(std::string_view(tag_).substr(0, tag_.find(',')), outline_) || (!outline_.monte_carlo() && outline_.case_count() != cases_)) {
            error = where + "not a row of vaultmix-sweep: its study column is not a study's tag";
            return false;
        }
        outline_.samples = outline_.monte_carlo() ? cases_ : 0;
        shape_ = summary_shape(outline_);
        if (shape_.monte_carlo && cases_ > MAX_SUMMARY_CASES) {
            error = where + "a Monte Carlo study of " + std::to_string(cases_) + " cases; a summary takes at most " +
                    std::to_string(MAX_SUMMARY_CASES);
            return false;
        }
        tally_.emplace(shape_, KeyColumns{}, bound_);
        base_ = row.deck;
    }
    if (plot_ != nullptr) {
        plot_row(row);
        return true;
    }
    if (row.tag != tag_ || row.cases != cases_) {
        error = where + "a case of another study (" + std::string(row.tag) + ", " + std::to_string(row.cases) +
                " cases) than " + files_[tag_file_] + " line " + std::to_string(tag_line_) + " (" + tag_ + ", " +
                std::to_string(cases_) + " cases): the files mix studies";
        return false;
    }
    if (!stretches_.empty() && stretches_.back().file == file_ && stretches_.back().last == row.index) {
        ++stretches_.back().last;
    } else {
        stretches_.push_back({row.index, row.index + 1, file_, line_});
    }
    share_.add(shape_, row.index, row.deck, row.end, row.physical, {row.TFIN, row.PTFIN, row.PVFIN, row.PAFIN},
               row_at_switch(row, tag_.substr(tag_.find(',') + 1)), slip_mask(row.deck, release_));
    if (share_.in_model.size() + share_.ranked_case.size() >= 4096) {
        tally_->add(share_);
        share_.clear();
    }
    return true;
}

void Reader::plot_row(const Row& row) {
    plot_->add(plot_point(frame_, row.deck, row.end, row.TFIN, row.PTFIN, row.physical));
}

bool Reader::check_deck(const BaseDeck& deck, std::string& error) const {
    if (outline_.case_file()) {
        error = "'--deck " + deck.name + "': the files are a case file's study, whose plot has no deck";
        return false;
    }
    const std::vector<int>& varied = shape_.varied;
    for (int v = 0; v < VARIABLE_COUNT; ++v) {
        if (std::find(varied.begin(), varied.end(), v) != varied.end()) continue;
        if (!(value_of(deck.values, v) == value_of(base_, v))) {
            error = "'--deck " + deck.name + "' is not the study's deck: " + std::string(VARIABLE_NAMES[v]) + " is " +
                    shortest_text(value_of(deck.values, v)) + " there and " + shortest_text(value_of(base_, v)) +
                    " in the rows";
            return false;
        }
    }
    return true;
}

bool Reader::plot(const std::string& name, PlotFile file, const std::string& title, std::string& error) {
    for (std::size_t k = 1; k < stretches_.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (stretches_[j].file == stretches_[k].file) {
                error = "the rows of " + files_[stretches_[k].file] +
                        " are not consecutive cases; the plot takes them in case order";
                return false;
            }
        }
    }
    // The CSV holds no deck title: without --deck the picture is titled by
    // its files.
    frame_ = plot_frame(outline_,
                        !title.empty() ? title
                                       : "from " + std::to_string(files_.size()) + " CSV file" +
                                             (files_.size() == 1 ? "" : "s"),
                        tag_.substr(tag_.find(',') + 1));
    Plot plot(name, std::move(file), frame_);
    plot_ = &plot;
    for (const Stretch& s : stretches_) {
        if (!plot.ok() || !read_file(s.file, error)) break;
    }
    plot_ = nullptr;
    if (!error.empty()) {
        plot.abandon();
        return false;
    }
    if (!plot.finish(tally_->marks())) error = plot.error();
    return error.empty();
}

std::string range_text(std::uint64_t first, std::uint64_t last) {
    return last - first == 1 ? "case " + std::to_string(first)
                             : "cases " + std::to_string(first) + " to " + std::to_string(last - 1);
}

bool Reader::finish(std::string& text, std::string& error) {
    if (!tally_) {
        error = "no case in the files";
        return false;
    }
    tally_->add(share_);
    std::sort(stretches_.begin(), stretches_.end(),
              [](const Stretch& a, const Stretch& b) { return a.first < b.first; });
    std::uint64_t next = 0;  // the first case not yet seen
    const Stretch* previous = nullptr;
    for (const Stretch& s : stretches_) {
        if (s.first < next) {
            const std::uint64_t twice = s.first;
            if (files_[previous->file] == files_[s.file] && previous->file != s.file) {
                error = files_[s.file] + " is given twice";
                return false;
            }
            error = "case " + std::to_string(twice) + " is given twice: " + files_[previous->file] + " line " +
                    std::to_string(previous->line + (twice - previous->first)) + " and " + files_[s.file] +
                    " line " + std::to_string(s.line);
            return false;
        }
        if (s.first > next) break;
        next = s.last;
        previous = &s;
    }
    if (next < cases_) {
        std::uint64_t end = cases_;
        for (const Stretch& s : stretches_) {
            if (s.first > next) { end = s.first; break; }
        }
        error = range_text(next, end) + " of the study's " + std::to_string(cases_) +
                " are missing (a part not given?)";
        return false;
    }
    text = tally_->text();
    return true;
}

std::string Reader::json() const {
    SummaryIdentity identity;
    const std::size_t comma = tag_.find(',');
    identity.tag = tag_.substr(0, comma);
    identity.properties = tag_.substr(comma + 1);
    identity.study_cases = cases_;
    identity.has_base = true;
    identity.base = base_;
    return summary_json(identity, *tally_);
}

}  // namespace

SummarizeEnd summarize_files(const std::vector<std::string>& files, const std::string& plot, PlotFile plot_file,
                             const BoundSettings& bound, std::string& text, std::string* json, std::string& error,
                             const BaseDeck* deck) {
    Reader reader(files, bound);
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!reader.read_file(k, error)) return SummarizeEnd::refused;
    }
    if (!reader.finish(text, error)) return SummarizeEnd::refused;
    if (deck != nullptr && !reader.check_deck(*deck, error)) {
        text.clear();
        return SummarizeEnd::refused;
    }
    if (json != nullptr) *json = reader.json();
    if (!plot.empty() && !reader.plot(plot, std::move(plot_file), deck != nullptr ? deck->title : std::string(), error)) return SummarizeEnd::plot_failed;
    return SummarizeEnd::done;
}

}  // namespace vaultmix::sweep
