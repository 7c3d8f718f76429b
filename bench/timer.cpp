// Timing driver of the benchmark: runs several commands, each in its own
// working directory, many times, interleaved in a shuffled order every
// round so that drift and load of the machine fall on all of them alike.
//
//   vaultmix_bench_timer [--runs N] [--warmup N] [--stdout file|null] [--seed S]
//                        LABEL DIR EXE [LABEL DIR EXE ...]
//
// Each run: standard input /dev/null; standard output DIR/console.txt
// (emptied before the clock starts) or /dev/null; standard error likewise
// DIR/stderr.txt or /dev/null. The wall time is taken from just before the
// spawn to the return of wait4, so it holds exec, dynamic loading, the run
// and the exit. wait4 also gives each run's CPU time (user + system). Its
// peak resident set is not used: after a vfork-style spawn the kernel counts
// the driver's own pages in it. /usr/bin/time measures that instead.
// Each command whose label does not start with "floor" is compared with each
// one whose label does.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string label;
    std::string dir;
    std::string exe;
    int out_fd = -1;
    int err_fd = -1;
    int status = -1;           // exit status of the first run
    std::vector<double> wall;  // microseconds
    std::vector<double> cpu;   // microseconds, user + system
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "vaultmix_bench_timer: %s\n", message.c_str());
    std::exit(2);
}

double now_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double tv_us(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) * 1e6 + static_cast<double>(tv.tv_usec);
}

int open_output(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        die("cannot open " + path + ": " + std::strerror(errno));
    }
    return fd;
}

// One run of the command; an abnormal end or a changed exit status ends the driver.
void run_once(Command& c, int null_in, bool record) {
    for (int fd : {c.out_fd, c.err_fd}) {
        // Emptying a file of the previous run is not part of this run.
        if (::ftruncate(fd, 0) != 0 && errno != EINVAL) {
            die("ftruncate: " + std::string(std::strerror(errno)));
        }
        ::lseek(fd, 0, SEEK_SET);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, c.dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, null_in, 0);
    posix_spawn_file_actions_adddup2(&actions, c.out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, c.err_fd, 2);
    char* argv[] = {c.exe.data(), nullptr};

    pid_t pid = 0;
    const double start = now_us();
    const int err = ::posix_spawn(&pid, c.exe.c_str(), &actions, nullptr, argv, environ);
    if (err != 0) {
        die("cannot start " + c.exe + ": " + std::strerror(err));
    }
    int wstatus = 0;
    rusage usage{};
    while (::wait4(pid, &wstatus, 0, &usage) < 0) {
        if (errno != EINTR) {
            die("wait4: " + std::string(std::strerror(errno)));
        }
    }
    const double stop = now_us();
    posix_spawn_file_actions_destroy(&actions);

    if (!WIFEXITED(wstatus)) {
        die(c.label + " did not exit normally");
    }
    const int status = WEXITSTATUS(wstatus);
    if (c.status < 0) {
        c.status = status;
    } else if (status != c.status) {
        die(c.label + " exited with " + std::to_string(status) + ", earlier with " +
            std::to_string(c.status));
    }
    if (record) {
        c.wall.push_back(stop - start);
        c.cpu.push_back(tv_us(usage.ru_utime) + tv_us(usage.ru_stime));
    }
}

template <typename T>
double quantile(std::vector<T> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(at));
    const std::size_t hi = static_cast<std::size_t>(std::ceil(at));
    return static_cast<double>(v[lo]) + (at - static_cast<double>(lo)) *
                                            (static_cast<double>(v[hi]) - static_cast<double>(v[lo]));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 300;
    int warmup = 20;
    bool to_null = false;
    unsigned seed = 20240601;
    std::vector<Command> commands;

    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) {
            die(std::string("missing value of ") + argv[i]);
        }
        const std::string opt = argv[i];
        const std::string val = argv[i + 1];
        if (opt == "--runs") {
            runs = std::atoi(val.c_str());
        } else if (opt == "--warmup") {
            warmup = std::atoi(val.c_str());
        } else if (opt == "--stdout") {
            if (val != "file" && val != "null") {
                die("--stdout takes file or null");
            }
            to_null = val == "null";
        } else if (opt == "--seed") {
            seed = static_cast<unsigned>(std::strtoul(val.c_str(), nullptr, 10));
        } else {
            die("unknown option " + opt);
        }
    }
    if ((argc - i) % 3 != 0 || argc - i < 6 || runs < 1 || warmup < 0) {
        die("usage: vaultmix_bench_timer [--runs N] [--warmup N] [--stdout file|null] [--seed S] "
            "LABEL DIR EXE LABEL DIR EXE [...]");
    }
    for (; i < argc; i += 3) {
        Command c;
        c.label = argv[i];
        c.dir = argv[i + 1];
        c.exe = argv[i + 2];
        c.out_fd = open_output(to_null ? "/dev/null" : c.dir + "/console.txt");
        c.err_fd = open_output(to_null ? "/dev/null" : c.dir + "/stderr.txt");
        commands.push_back(std::move(c));
    }
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    std::mt19937 rng(seed);
    std::vector<std::size_t> order(commands.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    for (int round = 0; round < warmup + runs; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t k : order) {
            run_once(commands[k], null_in, round >= warmup);
        }
    }

    std::printf("%d interleaved rounds after %d warm-up rounds, standard output to %s\n", runs,
                warmup, to_null ? "/dev/null" : "a file");
    std::printf("%-16s %10s %10s %10s %10s %11s %11s %6s\n", "command", "median us", "p25 us",
                "p75 us", "min us", "cpu med us", "cpu p25-p75", "status");
    for (const Command& c : commands) {
        char spread[32];
        std::snprintf(spread, sizeof spread, "%.0f-%.0f", quantile(c.cpu, 0.25), quantile(c.cpu, 0.75));
        std::printf("%-16s %10.1f %10.1f %10.1f %10.1f %11.1f %11s %6d\n", c.label.c_str(),
                    quantile(c.wall, 0.5), quantile(c.wall, 0.25), quantile(c.wall, 0.75),
                    quantile(c.wall, 0.0), quantile(c.cpu, 0.5), spread, c.status);
    }
    // Every command against every floor (a label starting with "floor"):
    // the ratio of the median wall times, with a 95% interval from
    // resampling whole rounds, and the ratio of the median CPU times.
    int rc = 0;
    std::mt19937 resample(seed ^ 0x5bd1e995u);
    for (const Command& c : commands) {
        if (c.label.rfind("floor", 0) == 0) {
            continue;
        }
        for (const Command& f : commands) {
            if (f.label.rfind("floor", 0) != 0) {
                continue;
            }
            std::vector<double> ratios;
            std::uniform_int_distribution<std::size_t> pick(0, c.wall.size() - 1);
            std::vector<double> a(c.wall.size()), b(f.wall.size());
            for (int r = 0; r < 1000; ++r) {
                for (std::size_t k = 0; k < a.size(); ++k) {
                    const std::size_t j = pick(resample);
                    a[k] = c.wall[j];
                    b[k] = f.wall[j];
                }
                ratios.push_back(quantile(a, 0.5) / quantile(b, 0.5));
            }
            std::printf("ratio %s/%s: median wall %.3f (95%% %.3f-%.3f), median cpu %.3f\n",
                        c.label.c_str(), f.label.c_str(),
                        quantile(c.wall, 0.5) / quantile(f.wall, 0.5), quantile(ratios, 0.025),
                        quantile(ratios, 0.975), quantile(c.cpu, 0.5) / quantile(f.cpu, 0.5));
            if (c.status != f.status) {
                std::printf("warning: %s exited with %d, %s with %d\n", c.label.c_str(), c.status,
                            f.label.c_str(), f.status);
                rc = 1;
            }
        }
    }
    return rc;
}
