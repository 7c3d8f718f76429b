/*
 * Runs the binary under test as a child process in a scratch directory and collects what it
 * leaves: the files, the bytes of standard output and standard error, and how it ended. TempDir
 * makes and removes the directory; Running sets up pipes and forks, exec_run shapes the child's
 * directory, limits and descriptors before exec, and finish drains both pipes until they close and
 * then reaps the child through wait_for_exit. Each wait runs against a Deadline of
 * WAIT_BOUND_SECONDS, and one that reaches it fails the test and kills the child, or the whole
 * process group for run_shell. The rest are text helpers for comparing transcripts, CR LF lines
 * and CSV cells.
 */
#include "e2e/run_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vaultmix::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used when it is set and not empty, otherwise /tmp; mkdtemp replaces the trailing
    // XXXXXX in place, which is why the string's own buffer is passed.
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vaultmix-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = templ;
    // Readable and enterable by the unprivileged user of permission tests.
    ::chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rwx is added first so that remove_all can enter and empty the directory even after its
    // permissions were narrowed; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    // Any earlier content is truncated, and the bytes are written exactly as given.
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

// A file that cannot be opened gives an empty buffer, so the result is "".
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string first_difference(const std::string& actual, const std::string& expected) {
    // Equal transcripts take the short path; everything below only builds a message.
    if (actual == expected) {
        return "";
    }
    const std::vector<std::string> a = crlf_lines(actual), e = crlf_lines(expected);
    std::size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) {
        ++i;
    }
    return "line " + std::to_string(i + 1) + ": got \"" + (i < a.size() ? a[i] : "<end>") +
           "\", expected \"" + (i < e.size() ? e[i] : "<end>") + "\" (" + std::to_string(a.size()) +
           " lines, expected " + std::to_string(e.size()) + ")";
}

bool TempDir::exists(const std::string& name) const {
    // symlink_status does not follow links, so a dangling symbolic link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

namespace {

// In a child before exec: descriptor `fd` writes to `path` (emptied, or
// appended to), when a path is given; the child ends with 126 if it cannot.
void redirect_to_file(int fd, const std::string& path, bool append) {
    // With no path, the descriptor keeps the pipe it already has.
    if (path.empty()) {
        return;
    }
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
    // _exit skips the atexit handlers and stdio buffers copied from the test process; 126 keeps a
    // setup failure apart from 127, the exec failure.
    if (file < 0 || ::dup2(file, fd) < 0) {
        ::_exit(126);
    }
    ::close(file);
}

void set_limit(int resource, long bytes) {
    // A negative value leaves the limit as inherited; the soft and hard limits are set to the same
    // value, so the run cannot raise it again.
    if (bytes >= 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(resource, &limit);
    }
}

}  // namespace

const char* vaultmix_binary() { return VAULTMIX_BINARY; }

int Deadline::left_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    // Clamped at 0 so that passed() turns true and poll never gets a negative timeout, which would
    // mean waiting forever.
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

namespace {

// wait_for_exit, killing `victims` (the child, or its process group) when
// the wait reaches its bound.
int wait_bounded(pid_t pid, pid_t victims, rusage& usage, const std::string& what) {
    const Deadline deadline;
    // The process's descriptor turns readable when it ends; without one
    // (an old kernel) the end is looked for every few milliseconds.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    for (;;) {
        // WNOHANG only checks without blocking: 0 means the child is still running, and usage is
        // filled once it is reaped.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        // An interrupted wait is retried; any other error, such as no such child, ends the wait
        // with status -1.
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "cannot wait for the end of " << what << ": " << std::strerror(errno);
            status = -1;
            break;
        }
        // victims may be a negative group id; the blocking wait4 after the kill reaps the child so
        // it leaves no zombie.
        if (deadline.passed()) {
            ADD_FAILURE() << "gave up after " << WAIT_BOUND_SECONDS << " s waiting for the end of " << what
                          << ": killed it";
            ::kill(victims, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        // With a pidfd, poll wakes when the child ends or the deadline comes; without one it gets
        // zero descriptors and only sleeps at most 5 ms before wait4 is tried again.
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? deadline.left_ms() : std::min(deadline.left_ms(), 5));
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return status;
}

}  // namespace

// Here the victim is the child alone, not a group.
int wait_for_exit(pid_t pid, rusage& usage, const std::string& what) { return wait_bounded(pid, pid, usage, what); }

int run_shell(const std::string& command, const std::string& what) {
    const pid_t pid = ::fork();
    // In its own process group, the shell and anything it starts can all be killed with one kill
    // of -pid.
    if (pid == 0) {
        ::setpgid(0, 0);
        // Standard input comes from /dev/null so the command never waits on the test's own input.
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull > 0) {
            ::dup2(devnull, 0);
            ::close(devnull);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "could not start " << what << ": " << std::strerror(errno);
        return -1;
    }
    ::setpgid(pid, pid);  // also here, so that the group is there before any kill
    rusage usage {};
    // The negative pid as victims kills the whole group when the bound is reached.
    const int status = wait_bounded(pid, -pid, usage, what + " (sh -c \"" + command + "\")");
    // Only a normal exit gives its status; a signal or a failed wait gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool on_path(const std::string& program) {
    // command -v exits 0 only when it finds the program; its output is discarded.
    return run_shell("command -v '" + program + "' >/dev/null 2>&1", "looking for " + program + " on PATH") == 0;
}

namespace {

// In the forked child: the run's directory, limits and descriptors as
// `options` ask, standard output and error on the given pipe ends, then the
// binary.
[[noreturn]] void exec_run(const std::string& dir, const RunOptions& options, int out_write, int err_write) {
    // The directory is entered before it is removed, so the run starts inside a directory that no
    // longer exists.
    if (::chdir(dir.c_str()) != 0) {
        ::_exit(126);
    }
    if (options.remove_working_dir && ::rmdir(dir.c_str()) != 0) {
        ::_exit(126);
    }
    if (!options.pwd.empty()) {
        ::setenv("PWD", options.pwd.c_str(), 1);
    }
    // The limits are set before exec and carry over to the binary; the test process keeps its own.
    set_limit(RLIMIT_FSIZE, options.file_size_limit);
    set_limit(RLIMIT_AS, options.address_space_limit);
    set_limit(RLIMIT_STACK, options.stack_limit);
    // The pipe ends were made with O_CLOEXEC, but dup2 copies do not carry that flag, so
    // descriptors 1 and 2 survive exec while the originals close.
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(out_write, 1);
    ::dup2(err_write, 2);
    ::close(devnull);
    // These come after the pipes, so a file named for a descriptor replaces its pipe, and that
    // pipe then closes at exec with nothing written to it.
    redirect_to_file(1, options.stdout_file, options.stdout_append);
    redirect_to_file(2, options.stderr_file, options.stderr_append);
    if (options.stdout_nonblocking) {
        ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
    }
    // Closed last, so descriptor 1 is not open at all when the binary starts.
    if (options.stdout_closed) {
        ::close(1);
    }
    // The prefix comes first (for setpriv, its options and "--"), then the binary and its
    // arguments; execvp searches PATH for argv[0].
    std::vector<std::string> args = options.prefix;
    args.emplace_back(options.binary.empty() ? std::string(VAULTMIX_BINARY) : options.binary);
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive until exec.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

Running::Running(const std::string& dir, const RunOptions& options) {
    int out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps all four pipe ends out of the exec'd binary, except the two dup2 copies made
    // in exec_run.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Setting the size on the read end resizes the whole pipe, the run's write end included.
    if (options.stdout_pipe_size > 0) {
        ::fcntl(out_pipe[0], F_SETPIPE_SZ, options.stdout_pipe_size);
    }
    // Ignored in this process before the fork, so that the run has it
    // ignored from its first instruction on.
    struct sigaction ignore {}, before {};
    // The previous handler is saved in before so that the test process gets it back right after
    // the fork.
    ignore.sa_handler = SIG_IGN;
    if (options.ignored_signal != 0) {
        ::sigaction(options.ignored_signal, &ignore, &before);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // exec_run never returns: the child becomes the binary or ends with 126 or 127.
        exec_run(dir, options, out_pipe[1], err_pipe[1]);
    }
    if (options.ignored_signal != 0) {
        ::sigaction(options.ignored_signal, &before, nullptr);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The write ends were just closed here, so only the child holds them, and reads reach
    // end-of-file once the run closes them or ends.
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    // With the reader gone, the run's writes to standard output go to a pipe that nobody reads.
    if (options.stdout_closed_pipe) {
        ::close(out_fd_);
        out_fd_ = -1;
    }
}

Running::~Running() {
    // A run that finish has not reaped is killed and reaped here, so no child outlives the object.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_fd_, err_fd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool Running::watch_stderr() {
    if (err_fd_ < 0) {
        return false;
    }
    // A 5 ms poll: when nothing arrives, true is returned so that wait_until checks its condition
    // again at least that often.
    pollfd p{err_fd_, POLLIN, 0};
    if (::poll(&p, 1, 5) <= 0) {
        return true;
    }
    char buf[4096];
    const ssize_t n = ::read(err_fd_, buf, sizeof buf);
    if (n > 0) {
        // Bytes read during waits are kept in result_.err, so finish returns them along with the
        // rest.
        result_.err.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    // An interrupted read is retried; end-of-file or any other error closes standard error and
    // ends the wait.
    if (n < 0 && errno == EINTR) {
        return true;
    }
    ::close(err_fd_);
    err_fd_ = -1;
    return false;
}

void Running::give_up(const std::string& what) {
    ADD_FAILURE() << "gave up after " << WAIT_BOUND_SECONDS << " s waiting for " << what << ": killed the run";
    ::kill(pid_, SIGKILL);
}

bool Running::wait_for_output(std::size_t bytes) {
    if (out_fd_ < 0) {
        return false;
    }
    // FIONREAD counts the bytes held in the pipe without taking them, so finish still reads all of
    // them later.
    return wait_until(std::to_string(bytes) + " bytes on the run's standard output", [&] {
        int held = 0;
        return ::ioctl(out_fd_, FIONREAD, &held) == 0 && static_cast<std::size_t>(held) >= bytes;
    });
}

void Running::signal(int sig) { ::kill(pid_, sig); }

RunResult Running::finish() {
    // A descriptor that is already -1 is ignored by poll, so a closed-reader pipe or a standard
    // error ended during a wait is simply skipped.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    // sinks[i] receives what fds[i] yields.
    std::string* sinks[2] = {&result_.out, &result_.err};
    const Deadline deadline;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (deadline.passed()) {
            give_up("the run to close its standard output and standard error");
            for (pollfd& p : fds) {
                if (p.fd >= 0) {
                    ::close(p.fd);
                    p.fd = -1;
                }
            }
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check at the top.
        if (::poll(fds, 2, deadline.left_ms()) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // revents also reports a hang-up, which the read below turns into end-of-file.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // A read of 0, or any error other than EINTR, closes that pipe and marks it -1.
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // The loop has closed both descriptors, so the destructor must not close them again.
    out_fd_ = err_fd_ = -1;
    rusage usage {};
    // The child is reaped only after both pipes end, with its own bounded wait for a run that
    // closed them and kept running.
    const int status = wait_for_exit(pid_, usage, "the run (its standard output and standard error closed)");
    reaped_ = true;
    // On Linux, getrusage reports ru_maxrss in kibibytes.
    result_.max_rss_kib = usage.ru_maxrss;
    // When a signal ended the run, exit_status stays -1 and only signal is set.
    if (WIFEXITED(status)) {
        result_.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
    return result_;
}

RunResult run_vaultmix(const std::string& dir, const RunOptions& options) {
    // The temporary Running is reaped by finish, so its destructor finds reaped_ set and kills
    // nothing.
    return Running(dir, options).finish();
}

std::string deck(const std::string& containment, const std::string& primary) {
    return "Containment: volume, pressure, temperature, reference temperature\n" + containment +
           "\nPrimary system: volume, specific volume, specific internal energy\n" + primary + "\n";
}

std::string reference_deck() { return deck("50000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6"); }

std::vector<std::string> crlf_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        // Only CR LF splits, and a lone LF stays inside a line: "a\r\nb" gives {"a", "b"}, "a\r\n"
        // gives {"a"}, and "" gives no lines.
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // Text after the last CR LF is kept as a final line.
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

bool can_run_unprivileged() {
    // Requires both an effective uid of 0 and an executable /usr/bin/setpriv.
    return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

std::vector<std::string> unprivileged_prefix() {
    // Real and effective user and group ids are set to the numbers given, supplementary groups are
    // dropped, and "--" ends setpriv's own options.
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::string real_path(const std::string& p) { return std::filesystem::canonical(p).string(); }

std::string first_line(const std::string& text) {
    const std::size_t end = text.find('\n');
    // The line feed is kept; with none, the whole text is returned.
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

std::string without_locator(const std::string& err) {
    // rfind at position 0 tests for a prefix; only when standard error starts with the locator
    // line is that first line dropped.
    return err.rfind("vaultmix: vaultmix.dat ", 0) == 0 ? err.substr(first_line(err).size()) : err;
}

bool has_gnuplot() { return on_path("gnuplot"); }

std::vector<std::vector<std::string>> csv_rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    // getline drops only the LF, so a CR at the end of a line stays in its last cell.
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            // At the last cell, comma is npos and substr takes the rest of the line: "a,,b" gives
            // {"a", "", "b"}, and an empty line gives one empty cell.
            cells.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

double number(const std::string& s) {
    double x = 0.0;
    // from_chars accepts no leading whitespace or '+', and the whole cell must be consumed; x
    // keeps 0.0 when nothing parses.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "'" << s << "'";
    return x;
}

}  // namespace vaultmix::testing
