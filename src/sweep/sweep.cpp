#include "sweep/sweep.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "run/case_io.hpp"
#include "run/diagnostics.hpp"
#include "run/exit_status.hpp"
#include "run/platform.hpp"
#include "run/property_hints.hpp"
#include "version.hpp"
#include "sweep/case_run.hpp"
#include "sweep/case_study.hpp"
#include "sweep/deck_file.hpp"
#include "sweep/distributions.hpp"
#include "sweep/draw_limits.hpp"
#include "sweep/interrupt.hpp"
#include "sweep/options.hpp"
#include "sweep/output.hpp"
#include "sweep/plot.hpp"
#include "sweep/runner.hpp"
#include "sweep/solve_study.hpp"
#include "sweep/study.hpp"
#include "sweep/summarize.hpp"
#include "sweep/summary.hpp"
#include "sweep/summary_json.hpp"
#include "run/system_calls.hpp"

namespace vaultmix::sweep {
namespace {

void to_stderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// One line on standard error under the program's name, control bytes in
// what it quotes shown as '?'.
void say(std::string what) {
    show_control_bytes_as_marks(what);
    to_stderr("vaultmix-sweep: " + what + "\n");
}

int usage_error(std::string what) {
    show_control_bytes_as_marks(what);
    to_stderr("vaultmix-sweep: usage error: " + what + "\n" + usage_text());
    return STATUS_USAGE;
}

// "" or why --summary cannot name its file: it is the deck, the CSV, the
// plot or a CSV file --summarize reads, or the run is a solve's.
std::string summary_name_error(const Options& o) {
    if (o.summary.empty()) return "";
    const std::string shown = "'--summary " + o.summary + "': ";
    if (!o.solve.empty()) return shown + "a solve has no study summary to write; --summary goes with a study";
    std::vector<std::pair<std::string, const char*>> taken = {
        {o.deck, "the deck"}, {o.summarize_deck, "the deck"}, {o.output, "the CSV file"}, {o.plot, "the plot file"}};
    for (const std::string& f : o.files) taken.emplace_back(f, "a CSV file it reads");
    for (const auto& [name, what] : taken) {
        if (!name.empty() && same_file(o.summary, name)) return shown + "it is " + what;
    }
    // The file would take the place of the CSV or the messages there
    // (/dev/stdout, /proc/self/fd/2, a link to either); /dev/null is no one's.
    struct stat named {};
    if (sys::stat(o.summary.c_str(), &named) == 0 &&
        !(S_ISCHR(named.st_mode) && named.st_rdev == makedev(1, 3))) {
        const std::pair<int, const char*> streams[] = {{STDOUT_FILENO, "standard output"},
                                                       {STDERR_FILENO, "standard error"}};
        for (const auto& [fd, what] : streams) {
            struct stat open_st {};
            if (sys::fstat(fd, &open_st) == 0 && open_st.st_dev == named.st_dev && open_st.st_ino == named.st_ino) {
                return shown + "it is " + what;
            }
        }
    }
    return "";
}

// Writes `json` as --summary's file, if one was asked for: 0, or 38 after
// a line on standard error.
int write_summary_file(const Options& o, const std::string& json) {
    if (o.summary.empty()) return 0;
    if (const int e = write_whole_file(o.summary, json); e != 0) {
        say("cannot write the summary " + o.summary + ": " + std::strerror(e));
        return STATUS_WRITE_FAILURE;
    }
    return 0;
}

// --help and --version: the text on standard output, status 38 when it
// cannot be written whole.
int print(const std::string& text) {
    if (const int err = write_all(STDOUT_FILENO, text.data(), text.size()); err != 0) {
        to_stderr(std::string("vaultmix-sweep: error writing standard output: ") + std::strerror(err) + "\n");
        return STATUS_WRITE_FAILURE;
    }
    return 0;
}

// A closed standard error or input is opened on /dev/null, so that no file
// the run opens takes its number; a closed standard output stays unwritable
// (read-only /dev/null), so that writing the CSV there fails as before.
void fill_standard_descriptors() {
    const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
        if (sys::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int opened = sys::open("/dev/null", modes[fd]);
            if (opened >= 0 && opened != fd) {
                sys::dup2(opened, fd);
                sys::close(opened);
            }
        }
    }
}

// Turns the VAR=VALUES operands into the study's axes or draws, and the
// solve's options into its request; "" or an error.
std::string make_study(const Options& o, Study& study, std::optional<SolveRequest>& solve) {
    bool seen[VARIABLE_COUNT] = {};
    for (const std::string& arg : o.assignments) {
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto variable = variable_index(name);
        if (eq == std::string::npos || !variable) {
            return assignment_error(arg);
        }
        if (seen[*variable]) {
            return "'" + arg + "': " + name + " is varied twice";
        }
        seen[*variable] = true;
        const std::string_view text = std::string_view(arg).substr(eq + 1);
        std::string why;
        if (o.samples > 0) {
            Draw draw;
            draw.variable = *variable;
            why = parse_draw(text, draw);
            if (why.empty()) why = range_error(draw, deck_range(*variable), VARIABLE_UNITS[*variable]);
            study.draws.push_back(draw);
        } else {
            if (is_distribution(text)) {
                return "'" + arg + "': a distribution needs --samples N";
            }
            GridAxis axis;
            axis.variable = *variable;
            why = parse_grid_values(text, axis);
            study.axes.push_back(std::move(axis));
        }
        if (!why.empty()) {
            return "'" + arg + "': " + why;
        }
    }
    if (o.samples == 0 && study.axes.size() > 2) {
        return "'" + o.assignments[2] + "': a grid study varies one or two variables";
    }
    study.samples = o.samples;
    study.seed = o.seed;
    study.sampling = o.latin_hypercube ? Sampling::latin_hypercube : Sampling::random;
    return make_solve(o, study, solve);
}

// Seconds as H:MM:SS.
std::string clock_text(double seconds) {
    const std::uint64_t s = seconds < 1e15 ? static_cast<std::uint64_t>(seconds + 0.5) : 999'999'999'999'999;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
    return buf;
}

// "N of M cases (P %), R cases/s, H:MM:SS left" on a terminal's standard error, once the study has run a
// second, at most five times a second.
class Progress {
public:
    explicit Progress(std::uint64_t total)
        : total_(total), on_(sys::isatty(STDERR_FILENO) == 1), start_(Clock::now()), last_(start_) {}
    void update(std::uint64_t done) {
        if (!on_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        shown_ = true;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = static_cast<double>(done) / seconds;
        const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
        to_stderr("\rvaultmix-sweep: " + std::to_string(done) + " of " + std::to_string(total_) + " cases (" +
                  std::to_string(static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * 100 / total_)) +
                  " %), " + std::to_string(static_cast<std::uint64_t>(rate)) + " cases/s, " + clock_text(left) +
                  " left\033[K");
    }
    void clear() {
        if (shown_) to_stderr("\r\033[K");
    }

private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t total_;
    bool on_;
    bool shown_ = false;
    Clock::time_point start_, last_;
};

// The share of the study's cases this call runs (its part) and how.
RunSettings settings_for(const Options& o, const Study& study) {
    const std::uint64_t count = study.case_count();
    RunSettings run;
    using Wide = unsigned __int128;
    run.first = static_cast<std::uint64_t>(Wide(count) * (o.part - 1) / o.parts);
    run.last = static_cast<std::uint64_t>(Wide(count) * o.part / o.parts);
    run.threads = o.threads != 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    run.properties = o.properties;
    run.summary = summary_shape(study);
    return run;
}

// The plot, when one is asked for; a plot that cannot be started is left
// out (run.plot stays null) after a line on standard error.
std::unique_ptr<Plot> open_plot(const Options& o, PlotFile file, const PlotFrame& frame, RunSettings& run) {
    std::unique_ptr<Plot> plot;
    if (!o.plot.empty()) {
        plot = std::make_unique<Plot>(o.plot, std::move(file), frame);
        if (plot->ok()) {
            run.plot = &frame;
        } else {
            say(plot->error());
        }
    }
    return plot;
}

// The summary on standard error; a part's after a line that names it.
void print_summary(const Options& o, const Study& study, const RunSettings& run, Tally& tally) {
    if (o.parts > 1) {
        to_stderr("vaultmix-sweep: part " + std::to_string(o.part) + " of " + std::to_string(o.parts) + ", cases " +
                  std::to_string(run.first) + " to " + std::to_string(run.last) + " of " +
                  std::to_string(study.case_count()) +
                  (study.case_file() ? "\n" : " (vaultmix-sweep --summarize joins the parts)\n"));
    }
    to_stderr(tally.text());
}

// Draws the plot, if one was asked for, with the summary's marks: 0, or 5
// when it is not whole.
int end_plot(Plot* plot, const PlotMarks& marks = {}) {
    if (plot == nullptr) {
        return 0;
    }
    if (plot->ok() && !plot->finish(marks)) {
        say(plot->error());
    }
    return plot->ok() ? 0 : STATUS_PLOT_FAILURE;
}

// vaultmix-sweep --summarize: the whole study's summary from its CSV files.
// The summary is the command's only output: a standard error that cannot
// take it is a failed write (38).
int summarize_main(const Options& o) {
    // The deck of --deck, read as a study reads its deck (a bad one ends
    // the run with its diagnostic), before any file is opened to write.
    std::optional<BaseDeck> deck;
    if (!o.summarize_deck.empty()) {
        deck.emplace();
        deck->name = o.summarize_deck;
        deck->values = read_deck_file(o.summarize_deck, &deck->title);
    }
    PlotFile plot_file;
    if (!o.plot.empty() && !plot_terminal(o.plot).empty()) {
        if (deck && same_file(o.plot, o.summarize_deck)) {
            say("cannot open " + o.plot + ": it is the deck");
            return STATUS_OPEN_FAILURE;
        }
        if (!open_plot_file(o.plot, o.files, "it is one of the CSV files read", -1, plot_file)) {
            return STATUS_OPEN_FAILURE;
        }
    }
    const std::string created = plot_file.created_path;
    std::string text, json, error;
    SummarizeEnd end;
    try {
        end = summarize_files(o.files, o.plot, std::move(plot_file), o.bound, text,
                              o.summary.empty() ? nullptr : &json, error, deck ? &*deck : nullptr);
    } catch (const std::bad_alloc&) {
        end = SummarizeEnd::no_memory;
    }
    // A plot file this run made that holds nothing goes again.
    struct stat st {};
    if (end != SummarizeEnd::done && !created.empty() && sys::stat(created.c_str(), &st) == 0 && st.st_size == 0) {
        sys::unlink(created.c_str());
    }
    if (end == SummarizeEnd::no_memory) {
        say("out of memory reading the CSV files (a limit on the address space?); no summary made");
        return STATUS_NO_MEMORY;
    }
    const int written = write_all(STDERR_FILENO, text.data(), text.size());
    if (end != SummarizeEnd::done) {
        say(error);
    }
    if (end == SummarizeEnd::done && written != 0) return STATUS_WRITE_FAILURE;
    if (end == SummarizeEnd::done) return write_summary_file(o, json);
    return end == SummarizeEnd::done ? 0 : end == SummarizeEnd::refused ? STATUS_SUMMARIZE_REFUSED
                                                                         : STATUS_PLOT_FAILURE;
}

// Says on standard error that fewer threads run the study than were asked.
void threads_started(unsigned asked, unsigned started, const char* why) {
    if (why == nullptr) return;
    to_stderr("vaultmix-sweep: " + std::to_string(started) + " of " + std::to_string(asked) +
              " threads could be started (" + why + "); the study runs on " +
              (started == 0 ? std::string("the main thread alone") : std::to_string(started)) + "\n");
}

// The summary of the cases run on standard error: the plain study's, or
// the solve's closing line; a part's after a line that names it.
void print_study_summary(const Options& o, const Study& study, const RunSettings& run, Tally& tally,
                         const std::optional<SolveRequest>& solve, const SolveTotals& totals) {
    if (!solve) {
        print_summary(o, study, run, tally);
        return;
    }
    if (o.parts > 1) {
        to_stderr("vaultmix-sweep: part " + std::to_string(o.part) + " of " + std::to_string(o.parts) + ", cases " +
                  std::to_string(run.first) + " to " + std::to_string(run.last) + " of " +
                  std::to_string(study.case_count()) + "\n");
    }
    to_stderr(totals.text(*solve));
}

// Runs the study's cases into `out` (and the plot); the exit status.
// `done` counts the cases passed on.
int study_into(const Options& o, Study& study, RunSettings& run, Output& out, std::unique_ptr<Plot>& plot,
               PlotFile plot_file, const std::string& deck_title, const std::optional<SolveRequest>& solve,
               const std::string& header, std::uint64_t& done) {
    const PlotFrame frame = solve ? solve_plot_frame(study, *solve, deck_title)
                                  : plot_frame(study, deck_title, property_set_name(o.properties));
    plot = open_plot(o, std::move(plot_file), frame, run);
    // The summary of the cases run: the whole study's, or this part's.
    SummaryShape shape = run.summary;
    shape.cases = run.last - run.first;
    Tally tally(shape, key_columns(study), o.bound);
    SolveTotals solve_totals;
    Progress progress(run.last - run.first);
    install_interrupt_line(run.last - run.first, out.descriptor());
    if (o.part == 1) {
        out.add(header, 0);
    }
    run_cases(study, run, [&](const Block& b) {
        out.add(b.csv, b.count);
        for (const PlotPoint& p : b.plot) plot->add(p);
        tally.add(b.summary);
        if (!b.notes.empty()) to_stderr(b.notes);
        solve_totals.add(b);
        done += b.count;
        progress.update(done);
    }, [&](unsigned started, const char* why) { threads_started(run.threads, started, why); });
    progress.clear();
    out.close();

    print_study_summary(o, study, run, tally, solve, solve_totals);
    int written = 0;
    if (!solve && !o.summary.empty()) {
        const SummaryIdentity identity{study_tag(study), property_set_name(run.properties), study.case_count(),
                                       run.first, !study.case_file(), study.base};
        written = write_summary_file(o, summary_json(identity, tally));
    }
    const int plotted = end_plot(plot.get(), solve ? PlotMarks{} : tally.marks());
    return written != 0 ? written : plotted;
}

// A study whose CSV could not be written leaves its plot unmade; a reader
// that stopped early (| head) makes that status 5, and says so.
int output_failed(const Options& o, const OutputFailure& failure, Plot* plot) {
    const bool plotting = plot != nullptr && plot->ok();
    if (plot != nullptr) plot->abandon();
    if (failure.reader_gone) {
        if (plot == nullptr) return failure.status;
        if (plotting) {
            const std::string csv = o.output.empty() ? "standard output" : o.output;
            to_stderr("vaultmix-sweep: the reader of " + csv + " stopped early; no plot made in " + o.plot + "\n");
        }
        return STATUS_PLOT_FAILURE;
    }
    to_stderr(failure.message);
    return failure.status;
}

// Runs the study; a study that cannot have the memory it needs ends with
// status 7, its -o file left as it was when no row had been written yet.
int run_study(const Options& o, Study& study, RunSettings& run, int fd, const std::string& made, PlotFile plot_file,
              const std::string& deck_title, const std::optional<SolveRequest>& solve, const std::string& header) {
    Output out(fd, o.output.empty() ? "standard output" : o.output);
    out.made_here(made);
    std::unique_ptr<Plot> plot;
    std::uint64_t done = 0;
    try {
        return study_into(o, study, run, out, plot, std::move(plot_file), deck_title, solve, header, done);
    } catch (const OutputFailure& failure) {
        return output_failed(o, failure, plot.get());
    } catch (const std::bad_alloc&) {
        if (plot) plot->abandon();
        const std::string holds = out.abandon();
        const std::uint64_t cases = run.last - run.first;
        say((done < cases ? "out of memory after " + std::to_string(done) + " of " + std::to_string(cases) + " cases"
                          : "out of memory for the summary of the " + std::to_string(cases) + " cases") +
            " (a limit on the address space?); " + holds);
        return STATUS_NO_MEMORY;
    }
}

// A study over a case file's keys: the operands checked, then the case file
// read and judged whole, then the keys placed in it, all before the output
// is opened.
int case_study_main(const Options& o) {
    CaseOperands operands;
    if (std::string error = read_case_operands(o, operands); !error.empty()) {
        return usage_error(error);
    }
    CaseStudy cs;
    const std::optional<PropertySet> forced =
        o.properties_given ? std::optional<PropertySet>(o.properties) : std::nullopt;
    if (const int status = read_case_base(o.deck, forced, cs.base); status != 0) {
        return status;
    }
    Study study;
    if (std::string error = make_case_study(o, std::move(operands), cs, study); !error.empty()) {
        return usage_error(error);
    }
    RunSettings run = settings_for(o, study);
    run.properties = cs.base.properties;
    run.each_case = cs.solve ? case_solve_each_case(cs, study) : case_each_case(cs, study);
    if (study.monte_carlo() && run.last - run.first > MAX_SUMMARY_CASES) {
        return usage_error("'--samples " + std::to_string(o.samples) + "': one run summarises at most " +
                           std::to_string(MAX_SUMMARY_CASES) + " cases; split the study with --part K/N");
    }
    std::string made;
    const int fd = open_output({o.output, o.deck, o.plot}, &made);
    if (fd < 0) {
        return STATUS_OPEN_FAILURE;
    }
    return run_study(o, study, run, fd, made, PlotFile{}, cs.base.stated.title, cs.solve, case_csv_header(cs));
}

}  // namespace

int sweep_main(int argc, const char* const* argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe fails the write instead
    std::signal(SIGXFSZ, SIG_IGN);  // and so does the file-size limit
    fill_standard_descriptors();

    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) {
        return usage_error(error);
    }
    if (o.help) {
        return print(help_text());
    }
    if (o.version) {
        return print(std::string("vaultmix-sweep ") + VERSION + "\n");
    }
    if (error = summary_name_error(o); !error.empty()) {
        return usage_error(error);
    }
    if (o.summarize) {
        return summarize_main(o);
    }
    if (is_case_file(o.deck)) {
        return case_study_main(o);
    }
    Study study;
    std::optional<SolveRequest> solve;
    if (error = make_study(o, study, solve); !error.empty()) {
        return usage_error(error);
    }
    RunSettings run = settings_for(o, study);
    if (solve) run.each_case = solve_each_case(study, *solve);
    if (study.monte_carlo() && run.last - run.first > MAX_SUMMARY_CASES) {
        return usage_error("'--samples " + std::to_string(o.samples) + "': the summary keeps up to 32 bytes a case, " +
                           "so one run summarises at most " + std::to_string(MAX_SUMMARY_CASES) +
                           " cases; split the study with --part K/N");
    }
    to_stderr(property_set_note(o.properties, "vaultmix-sweep"));
    std::string deck_title;
    study.base = read_deck_file(o.deck, &deck_title);
    std::string made;
    const int fd = open_output({o.output, o.deck, o.plot}, &made);
    if (fd < 0) {
        return STATUS_OPEN_FAILURE;
    }
    // The plot's checks, before the first byte of either file; a name of no
    // known format is not opened at all.
    PlotFile plot_file;
    if (!o.plot.empty() && !plot_terminal(o.plot).empty() &&
        !open_plot_file(o.plot, {o.deck}, "it is the deck", fd, plot_file)) {
        drop_output(fd, made);
        return STATUS_OPEN_FAILURE;
    }
    return run_study(o, study, run, fd, made, std::move(plot_file), deck_title, solve,
                     solve ? solve_header() : csv_header());
}

}  // namespace vaultmix::sweep
