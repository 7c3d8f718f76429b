#include "sweep/plot.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <system_error>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/platform.hpp"
#include "run/system_calls.hpp"

extern char** environ;

namespace vaultmix::sweep {

Plot::Plot(const std::string& file, PlotFile opened, PlotFrame frame)
    : frame_(std::move(frame)), file_(file), made_(opened.created_path), file_fd_(opened.fd) {
    const std::string_view terminal = plot_terminal(file);
    if (terminal.empty()) {
        error_ = "cannot tell the plot's format from the name " + file + " (.svg, .png or .pdf)";
    } else if (file_fd_ < 0) {
        error_ = opened.error;
    } else {
        start_gnuplot(std::string(terminal));
    }
    if (ok()) {
        try {
            copier_ = std::thread([this] { copy_picture(); });
        } catch (const std::system_error& e) {
            error_ = std::string("cannot start the thread that writes the plot: ") + e.what() + "; no plot made";
            end_gnuplot();
        }
    }
    if (!ok()) {
        remove_unwritten();
        return;
    }
    try {
        send(plot_preamble(terminal));
    } catch (...) {  // no memory: the copying thread must end before this object goes
        abandon();
        throw;
    }
}

Plot::~Plot() {
    end_gnuplot();
    if (file_fd_ >= 0) sys::close(file_fd_);
}

// gnuplot reading commands from one pipe and writing the picture into
// another; its standard error is this program's.
void Plot::start_gnuplot(const std::string& terminal) {
    int in[2], out[2];
    if (sys::pipe2(in, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    if (sys::pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        sys::close(in[0]);
        sys::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // This program ignores SIGPIPE and SIGXFSZ; gnuplot gets the defaults back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigaddset(&pipe_signal, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char arg0[] = "gnuplot";
    char* argv[] = {arg0, nullptr};
    const int err = sys::spawnp(&pid_, "gnuplot", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    sys::close(in[0]);
    sys::close(out[1]);
    to_gnuplot_ = in[1];
    from_gnuplot_ = out[0];
    if (err != 0) {
        pid_ = -1;
        error_ = err == ENOENT ? "gnuplot not found (install gnuplot-nox); no plot made"
                               : "cannot start gnuplot for " + terminal + ": " + std::strerror(err);
        end_gnuplot();
    }
}

// Copies the picture from gnuplot into the file until gnuplot closes its
// end, emptying an old file at the first bytes. After a failed write it
// reads on, so that gnuplot never blocks. It allocates nothing: what went
// wrong is kept as a code, for finish() to say.
void Plot::copy_picture() {
    char buffer[65536];
    bool writing = true;
    for (;;) {
        const ssize_t n = sys::read(from_gnuplot_, buffer, sizeof buffer);
        if (n == 0) {
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            copy_failure_ = {CopyStep::read, errno};
            return;
        }
        if (writing && !written_) {
            struct stat st {};
            if (sys::fstat(file_fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size != 0 && sys::ftruncate(file_fd_, 0) != 0) {
                copy_failure_ = {CopyStep::empty, errno};
                writing = false;
            }
            written_ = true;
        }
        if (writing) {
            if (const int err = write_all(file_fd_, buffer, static_cast<std::size_t>(n)); err != 0) {
                copy_failure_ = {CopyStep::write, err};
                writing = false;
            }
        }
    }
}

// A plot file this run made and nothing was written to goes again; an old
// one is only emptied by the picture's first bytes, so it stays as it was.
void Plot::remove_unwritten() {
    if (!made_.empty() && !written_) {
        sys::unlink(made_.c_str());
        made_.clear();
    }
}

// Closes gnuplot's input, waits for the copy to end and for gnuplot.
void Plot::end_gnuplot() {
    if (to_gnuplot_ >= 0) {
        sys::close(to_gnuplot_);
        to_gnuplot_ = -1;
    }
    if (copier_.joinable()) {
        copier_.join();
    }
    if (from_gnuplot_ >= 0) {
        sys::close(from_gnuplot_);
        from_gnuplot_ = -1;
    }
    if (pid_ > 0) {
        while (sys::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

void Plot::send(const std::string& text) {
    if (to_gnuplot_ < 0 || !ok()) return;
    if (const int err = write_all(to_gnuplot_, text.data(), text.size()); err != 0) {
        error_ = std::string("writing to gnuplot: ") + std::strerror(err) + "; " + file_ + " is not complete";
        sys::close(to_gnuplot_);
        to_gnuplot_ = -1;
    }
}

void Plot::add(const PlotPoint& p) {
    tally_.add(frame_, p, data_);
    if (data_.size() >= (1u << 16)) {
        send(data_);
        data_.clear();
    }
}

void Plot::abandon() {
    if (pid_ > 0) sys::kill(pid_, SIGKILL);
    end_gnuplot();
    remove_unwritten();
    if (ok()) error_ = "no plot made";
}

bool Plot::finish(const PlotMarks& marks) {
    if (!ok()) {
        remove_unwritten();
        return false;
    }
    tally_.flush(data_);
    send(data_);
    data_.clear();
    send(plot_script(frame_, tally_, marks));
    end_gnuplot();
    if (ok() && copy_failure_.err != 0) {
        const char* const steps[] = {"reading the picture from gnuplot", "emptying ", "writing "};
        const int step = static_cast<int>(copy_failure_.step);
        error_ = std::string(steps[step]) + (step == 0 ? "" : file_) + ": " + std::strerror(copy_failure_.err) +
                 "; the plot is not complete";
    }
    if (ok() && !(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) {
        error_ = "gnuplot failed (see its messages above); " + file_ + " is not complete";
    }
    const int fd = file_fd_;
    file_fd_ = -1;
    if (sys::close(fd) != 0 && ok()) {
        error_ = "closing " + file_ + ": " + std::strerror(errno) + "; the plot may not be complete";
    }
    if (!ok()) remove_unwritten();
    return ok();
}

}  // namespace vaultmix::sweep
