#include "e2e/run_helpers.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vaultmix::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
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
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string first_difference(const std::string& actual, const std::string& expected) {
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
    return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

RunResult run_vaultmix(const std::string& dir, const RunOptions& options) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.stdout_pipe_size > 0) {
        ::fcntl(out_pipe[0], F_SETPIPE_SZ, options.stdout_pipe_size);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        if (options.remove_working_dir && ::rmdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        if (!options.pwd.empty()) {
            ::setenv("PWD", options.pwd.c_str(), 1);
        }
        if (options.file_size_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.ignored_signal != 0) {
            std::signal(options.ignored_signal, SIG_IGN);
        }
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], devnull}) {
            ::close(fd);
        }
        if (options.stdout_closed) {
            ::close(1);
        }
        std::vector<std::string> args = options.prefix;
        args.emplace_back(VAULTMIX_BINARY);
        args.insert(args.end(), options.arguments.begin(), options.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (options.stdout_closed_pipe) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto elapsed_ms = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    };

    RunResult result;
    // Standard output is polled only once its reading has started.
    const int stdout_fd = out_pipe[0];
    bool reading_stdout = stdout_fd >= 0 && options.stdout_read_delay_ms == 0;
    pollfd fds[2] = {{reading_stdout ? stdout_fd : -1, POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    std::size_t next_signal = 0;
    bool stderr_open = true;
    bool stdout_open = stdout_fd >= 0;
    while (stderr_open || (stdout_open && reading_stdout)) {
        // The next timed action: a signal, or the start of reading stdout.
        int timeout = -1;
        const int now = elapsed_ms();
        if (next_signal < options.signals.size()) {
            const TimedSignal& s = options.signals[next_signal];
            if (now >= s.delay_ms) {
                ::kill(pid, s.signal);
                ++next_signal;
                continue;
            }
            timeout = s.delay_ms - now;
        }
        if (stdout_open && !reading_stdout && options.stdout_read_delay_ms > 0) {
            if (now >= options.stdout_read_delay_ms) {
                reading_stdout = true;
                fds[0].fd = stdout_fd;
                continue;
            }
            const int wait = options.stdout_read_delay_ms - now;
            timeout = timeout < 0 || wait < timeout ? wait : timeout;
        }
        if (!stderr_open && !reading_stdout) {
            break;
        }
        const int ready = ::poll(fds, 2, timeout);
        if (ready <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                (i == 0 ? stdout_open : stderr_open) = false;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (stdout_fd >= 0) {
        ::close(stdout_fd);
    }
    ::close(err_pipe[0]);
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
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
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

bool can_run_unprivileged() {
    return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

std::vector<std::string> unprivileged_prefix() {
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace vaultmix::testing
