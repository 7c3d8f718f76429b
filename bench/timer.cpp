// Timing driver of the benchmark: runs commands, each in its own working
// directory, round after round, in a shuffled order every round so that the
// drift and load of the machine fall on all of them alike.
//
//   vaultmix_bench_timer [--runs N] [--stdout file|null] LABEL DIR EXE [LABEL DIR EXE ...]
//
// EXE may carry arguments after blanks ("vaultmix --properties if97").
// Standard input is /dev/null; standard output and standard error go to
// DIR/console.txt and DIR/stderr.txt (emptied before each run) or to
// /dev/null. A run's wall time goes from just before the spawn to the
// return of wait4: exec, loading, the run and the exit; wait4 also gives its
// CPU time (user + system), which waiting for a busy processor does not
// inflate. Prints the median and quartiles of the wall time and the median
// CPU time of each command, and the ratios of the first command's medians
// to each other's.
#include <algorithm>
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
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string label, dir, exe;
    int out_fd = -1, err_fd = -1;
    int status = -1;           // exit status of the first run; later runs must match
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

int open_output(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        die("cannot open " + path);
    }
    return fd;
}

double us(const timeval& tv) { return static_cast<double>(tv.tv_sec) * 1e6 + static_cast<double>(tv.tv_usec); }

// One run; returns its wall and CPU time.
std::pair<double, double> run_once(Command& c, int null_in) {
    for (int fd : {c.out_fd, c.err_fd}) {
        // Emptying the previous run's output is not part of this run.
        if (::ftruncate(fd, 0) == 0) {
            ::lseek(fd, 0, SEEK_SET);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, c.dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, null_in, 0);
    posix_spawn_file_actions_adddup2(&actions, c.out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, c.err_fd, 2);
    std::string words = c.exe;  // cut up by strtok
    std::vector<char*> argv;
    for (char* word = std::strtok(words.data(), " "); word != nullptr; word = std::strtok(nullptr, " ")) {
        argv.push_back(word);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int wstatus = 0;
    rusage usage{};
    const double start = now_us();
    const bool spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (!spawned || ::wait4(pid, &wstatus, 0, &usage) != pid) {
        die("cannot run " + c.exe);
    }
    const double stop = now_us();
    posix_spawn_file_actions_destroy(&actions);
    const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000;
    if (c.status >= 0 && status != c.status) {
        die(c.label + " changed its exit status");
    }
    c.status = status;
    return {stop - start, us(usage.ru_utime) + us(usage.ru_stime)};
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 300;
    bool to_null = false;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--stdout") == 0) {
            to_null = std::strcmp(argv[i + 1], "null") == 0;
        } else {
            die(std::string("unknown option ") + argv[i]);
        }
    }
    if ((argc - i) % 3 != 0 || argc - i < 6 || runs < 1) {
        die("usage: vaultmix_bench_timer [--runs N] [--stdout file|null] LABEL DIR EXE LABEL DIR EXE [...]");
    }
    std::vector<Command> commands;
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

    // A tenth of the rounds again beforehand, untimed, to warm the caches.
    std::mt19937 rng(20240601);
    std::vector<std::size_t> order(commands.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    for (int round = -runs / 10; round < runs; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t k : order) {
            const auto [wall, cpu] = run_once(commands[k], null_in);
            if (round >= 0) {
                commands[k].wall.push_back(wall);
                commands[k].cpu.push_back(cpu);
            }
        }
    }

    std::printf("%d interleaved rounds, standard output to %s\n", runs, to_null ? "/dev/null" : "a file");
    std::printf("%-10s %10s %10s %10s %11s %7s\n", "command", "median us", "p25 us", "p75 us",
                "cpu med us", "status");
    for (const Command& c : commands) {
        std::printf("%-10s %10.1f %10.1f %10.1f %11.1f %7d\n", c.label.c_str(), quantile(c.wall, 0.5),
                    quantile(c.wall, 0.25), quantile(c.wall, 0.75), quantile(c.cpu, 0.5), c.status);
    }
    const Command& first = commands[0];
    for (std::size_t k = 1; k < commands.size(); ++k) {
        std::printf("ratio %s/%s: wall %.3f, cpu %.3f\n", first.label.c_str(), commands[k].label.c_str(),
                    quantile(first.wall, 0.5) / quantile(commands[k].wall, 0.5),
                    quantile(first.cpu, 0.5) / quantile(commands[k].cpu, 0.5));
    }
    return 0;
}
