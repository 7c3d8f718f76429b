#include "sweep/plot.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/platform.hpp"

extern char** environ;

namespace vaultmix::sweep {
namespace {

std::string number(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// A text inside gnuplot's single quotes (a quote is doubled; the options
// keep control characters out of file names).
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c;
        if (c == '\'') q += '\'';
    }
    return q + "'";
}

std::string axis_label(int variable) {
    return std::string(VARIABLE_NAMES[variable]) + " (" + std::string(VARIABLE_UNITS[variable]) + ")";
}

}  // namespace

Plot::Plot(const std::string& svg, const Study& study) : study_(study), svg_(svg) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    // Its standard output is the CSV's: gnuplot writes only to the plot file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char arg0[] = "gnuplot";
    char* argv[] = {arg0, nullptr};
    const int err = posix_spawnp(&pid_, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (err != 0) {
        ::close(pipe_fds[1]);
        pid_ = -1;
        error_ = err == ENOENT ? "gnuplot not found (install gnuplot-nox); no plot made"
                               : std::string("cannot start gnuplot: ") + std::strerror(err);
        return;
    }
    fd_ = pipe_fds[1];
    // A name starting with '|' would make gnuplot pipe into a command.
    std::string output = svg_;
    if (output.starts_with('|')) output.insert(0, "./");
    send("set terminal svg size 900,560 dynamic font 'sans,12' background '#ffffff'\n"
         "set output " + quoted(output) + "\n"
         "$D << EOD\n");
}

Plot::~Plot() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void Plot::send(const std::string& text) {
    if (fd_ < 0) return;
    if (const int err = write_all(fd_, text.data(), text.size()); err != 0) {
        error_ = std::string("writing to gnuplot: ") + std::strerror(err);
        ::close(fd_);
        fd_ = -1;
    }
}

void Plot::data(const std::string& lines) { send(lines); }

bool Plot::finish(std::uint64_t first, std::uint64_t last) {
    std::string s;
    const bool mc = study_.monte_carlo();
    const int x_var = mc ? study_.draws[0].variable : study_.axes[0].variable;
    s += "set title " + quoted(mc ? "vaultmix-sweep: Monte Carlo study of " +
                                        std::to_string(last - first) + " cases"
                                  : "vaultmix-sweep: final state against " +
                                        std::string(VARIABLE_NAMES[x_var])) + "\n";
    s += "set xlabel " + quoted(axis_label(x_var)) + "\n";
    s += "set ylabel 'final pressure PTFIN (MPa)'\n"
         "set y2label 'final temperature TFIN (°C)'\n"
         "set ytics nomirror\nset y2tics\nset grid\n"
         "set key outside bottom center horizontal maxrows 3\n";
    if (!mc && study_.axes[0].logarithmic) {
        s += "set logscale x\n";
    }
    if (mc) {
        s += "plot $D using 1:2 with points pt 7 ps 0.5 lc 1 title 'PTFIN', "
             "$D using 1:3 axes x1y2 with points pt 1 ps 0.5 lc 2 title 'TFIN (right axis)', ";
    } else {
        // The curves present in this slice: one per value of the second variable.
        const std::uint64_t n1 = study_.axes[0].size();
        const std::uint64_t g0 = first / n1, g1 = (last - 1) / n1;
        const bool two = study_.axes.size() == 2;
        const bool titled = g1 - g0 < 12;
        s += "plot ";
        for (std::uint64_t g = g0; g <= g1; ++g) {
            std::string name = "PTFIN";
            if (two) {
                name = std::string(VARIABLE_NAMES[study_.axes[1].variable]) + " = " +
                       number(study_.axes[1].value(g));
            }
            const std::string lc = " lc " + std::to_string(g - g0 + 1);
            const std::string index = std::to_string(g - g0);
            s += "$D index " + index + " using 1:2 with linespoints pt 7 ps 0.6" + lc +
                 (titled || g == g0 ? " title " + quoted(two ? "PTFIN, " + name : name) : " notitle") +
                 ", ";
            s += "$D index " + index + " using 1:3 axes x1y2 with lines dt 2" + lc +
                 (g == g0 ? " title 'TFIN (right axis, dashed)'" : " notitle") + ", ";
        }
    }
    s += "$D using 1:($4 > 0 ? $2 : NaN) with points pt 6 ps 1.8 lc rgb 'red' "
         "title 'outside the model'\n";
    return finish_with(s);
}

bool Plot::finish_with(const std::string& commands) {
    send("EOD\n" + commands);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (ok() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            error_ = "gnuplot failed; see its messages above";
        }
    }
    return ok();
}

}  // namespace vaultmix::sweep
