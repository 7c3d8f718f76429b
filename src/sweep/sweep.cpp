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
#include <thread>
#include <unistd.h>

#include "run/platform.hpp"
#include "run/property_hints.hpp"
#include "version.hpp"
#include "sweep/case_run.hpp"
#include "sweep/deck_file.hpp"
#include "sweep/options.hpp"
#include "sweep/plot.hpp"
#include "sweep/runner.hpp"
#include "sweep/solve_study.hpp"
#include "sweep/study.hpp"
#include "sweep/summary.hpp"

namespace vaultmix::sweep {
namespace {

constexpr int OPEN_FAILURE_STATUS = 30;
constexpr int WRITE_FAILURE_STATUS = 38;
constexpr int PLOT_FAILURE_STATUS = 5;  // the CSV is complete, the plot is not

void to_stderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int usage_error(const std::string& what) {
    to_stderr("vaultmix-sweep: usage error: " + what + "\n" + usage_text());
    return USAGE_STATUS;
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
            return "'" + arg + "': expected VAR=VALUES with VAR one of VCONT PCONT TCONT TREFK VPS VSPPS UPS";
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
            study.draws.push_back(draw);
        } else {
            if (text.starts_with("uniform:") || text.starts_with("normal:")) {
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
    return make_solve(o, study, solve);
}

// Buffered writes of the CSV; a failure ends the program with status 38.
class Output {
public:
    explicit Output(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    void add(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= (1u << 20)) flush();
    }
    void flush() {
        if (const int err = write_all(fd_, buffer_.data(), buffer_.size()); err != 0) {
            if (err == EPIPE) {
                std::_Exit(0);  // the reader has all it wants (| head)
            }
            to_stderr("vaultmix-sweep: error writing " + name_ + ": " + std::strerror(err) + "\n");
            std::_Exit(WRITE_FAILURE_STATUS);
        }
        buffer_.clear();
    }
    void close() {
        flush();
        if (fd_ != STDOUT_FILENO && ::close(fd_) != 0) {
            to_stderr("vaultmix-sweep: error closing " + name_ + ": " + std::strerror(errno) + "\n");
            std::_Exit(WRITE_FAILURE_STATUS);
        }
    }

private:
    int fd_;
    std::string name_;
    std::string buffer_;
};

// "N of M cases" on a terminal's standard error, once the study has run a
// second, at most five times a second.
class Progress {
public:
    explicit Progress(std::uint64_t total)
        : total_(total), on_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()), last_(start_) {}
    void update(std::uint64_t done) {
        if (!on_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        shown_ = true;
        to_stderr("\rvaultmix-sweep: " + std::to_string(done) + " of " + std::to_string(total_) +
                  " cases (" + std::to_string(done * 100 / total_) + " %)");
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
    run.plot_data = !o.plot.empty();
    run.keep_figures = study.monte_carlo();
    run.properties = o.properties;
    return run;
}

// The CSV's descriptor: standard output, or the -o file (-1 after a line
// on standard error when it cannot be opened).
int open_output(const Options& o) {
    if (o.output.empty()) {
        return STDOUT_FILENO;
    }
    const int fd = ::open(o.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        to_stderr("vaultmix-sweep: cannot open " + o.output + ": " + std::strerror(errno) + "\n");
    }
    return fd;
}

// The plot, when one is asked for; a plot that cannot be started is left
// out (run.plot_data false) after a line on standard error.
std::unique_ptr<Plot> open_plot(const Options& o, const Study& study, RunSettings& run) {
    std::unique_ptr<Plot> plot;
    if (run.plot_data) {
        plot = std::make_unique<Plot>(o.plot, study);
        if (!plot->ok()) {
            to_stderr("vaultmix-sweep: " + plot->error() + "\n");
            run.plot_data = false;
        }
    }
    return plot;
}

void add_to_tally(Tally& tally, const Block& b) {
    tally.no_root += b.no_root;
    tally.not_converged += b.not_converged;
    tally.outside += b.outside;
    tally.converged_outside += b.converged_outside;
    for (std::size_t k = 0; k < b.PTFIN.size(); ++k) {
        tally.add_in_model(b.TFIN[k], b.PTFIN[k]);
    }
}

// The summaries on standard error, then the plot (either may be missing);
// the exit status.
int finish_study(Tally* tally, const std::optional<SolveRequest>& solve, const SolveTotals& totals, Plot* plot,
                 const Study& study, const RunSettings& run) {
    if (tally) {
        to_stderr(tally->text());
    }
    if (solve) {
        to_stderr(totals.text(*solve));
    }
    if (plot) {
        const auto draw = [&] {
            return solve ? plot->finish_with(solve_plot_commands(study, *solve, run.first, run.last))
                         : plot->finish(run.first, run.last);
        };
        if (plot->ok() && !draw()) {
            to_stderr("vaultmix-sweep: " + plot->error() + "\n");
        }
        if (!plot->ok()) {
            return PLOT_FAILURE_STATUS;
        }
    }
    return 0;
}

}  // namespace

int sweep_main(int argc, const char* const* argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe fails the write instead

    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) {
        return usage_error(error);
    }
    if (o.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("vaultmix-sweep %s\n", VERSION);
        return 0;
    }
    Study study;
    std::optional<SolveRequest> solve;
    if (error = make_study(o, study, solve); !error.empty()) {
        return usage_error(error);
    }
    RunSettings run = settings_for(o, study);
    if (solve) run.each_case = solve_each_case(study, *solve, run.first, run.plot_data);
    if (study.monte_carlo() && run.last - run.first > MAX_SUMMARY_CASES) {
        return usage_error("'--samples " + std::to_string(o.samples) + "': the summary keeps up to 8.4 bytes a case, " +
                           "so one run summarises at most " + std::to_string(MAX_SUMMARY_CASES) +
                           " cases; split the study with --part K/N");
    }
    to_stderr(property_set_note(o.properties, "vaultmix-sweep"));
    study.base = read_deck_file(o.deck);
    const int fd = open_output(o);
    if (fd < 0) {
        return OPEN_FAILURE_STATUS;
    }
    Output out(fd, o.output.empty() ? "standard output" : o.output);

    std::unique_ptr<Plot> plot = open_plot(o, study, run);

    if (o.part == 1) {
        out.add(solve ? solve_header() : csv_header());
    }
    SolveTotals solve_totals;
    // Only a Monte Carlo study has a summary (Wilks' rank alone takes time
    // in the number of cases).
    std::optional<Tally> tally;
    if (study.monte_carlo()) tally.emplace(run.last - run.first);
    Progress progress(run.last - run.first);
    std::uint64_t done = 0;
    run_cases(study, run, [&](const Block& b) {
        out.add(b.csv);
        if (run.plot_data) plot->data(b.plot);
        if (tally) add_to_tally(*tally, b);
        if (!b.notes.empty()) to_stderr(b.notes);
        solve_totals.add(b);
        done += b.count;
        progress.update(done);
    });
    progress.clear();
    out.close();
    return finish_study(tally ? &*tally : nullptr, solve, solve_totals, plot.get(), study, run);
}

}  // namespace vaultmix::sweep
