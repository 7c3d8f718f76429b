// The write floor: what any program writing vaultmix's output must do, and
// nothing else. It opens vaultmix.dat and vaultmix.out as the program does
// (read-write, created if absent, never truncated, each with an exclusive
// lock), reads the deck, then makes the recorded run's writes and ftruncate
// in their order and sizes on the same descriptors, closes both files and
// exits with the recorded status. The bytes are compiled in (RECORD_DIR is
// the record.sh directory): nothing is parsed or formatted at run time.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

enum { WRITE, TRUNCATE };
struct Op {
    int kind;
    int fd;
    long size;
};
#include "writes.inc"

// The recorded streams, byte for byte.
__asm__(".section .rodata\n"
        "report_bytes: .incbin \"" RECORD_DIR "/vaultmix.out\"\n"
        "console_bytes: .incbin \"" RECORD_DIR "/console.bin\"\n"
        "stderr_bytes: .incbin \"" RECORD_DIR "/stderr.bin\"\n"
        ".previous");
extern const char report_bytes[], console_bytes[], stderr_bytes[];

// A status none of the program's: the floor could not do its work.
enum { FLOOR_FAILED = 120 };

static int open_locked(const char* name) {
    const int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        _exit(FLOOR_FAILED);
    }
    return fd;
}

static void put(int fd, const char* bytes, long size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, (size_t)size);
        if (n < 0 && errno != EINTR) {
            _exit(FLOOR_FAILED);
        }
        bytes += n > 0 ? n : 0;
        size -= n > 0 ? n : 0;
    }
}

int main(void) {
    const int deck = open_locked("vaultmix.dat");
    const int report = open_locked("vaultmix.out");
    char chunk[65536];
    if (read(deck, chunk, sizeof chunk) < 0) {
        _exit(FLOOR_FAILED);
    }
    const char* next[3] = {report_bytes, console_bytes, stderr_bytes};
    for (size_t i = 0; i < sizeof FLOOR_OPS / sizeof FLOOR_OPS[0]; ++i) {
        const struct Op op = FLOOR_OPS[i];
        const int stream = op.fd == STDOUT_FILENO || op.fd == STDERR_FILENO ? op.fd : 0;
        const int fd = stream == 0 ? report : op.fd;
        if (op.kind == TRUNCATE) {
            if (ftruncate(fd, op.size) != 0) {
                _exit(FLOOR_FAILED);
            }
        } else {
            put(fd, next[stream], op.size);
            next[stream] += op.size;
        }
    }
    if (close(deck) != 0 || close(report) != 0) {
        _exit(FLOOR_FAILED);
    }
    _exit(FLOOR_STATUS);
}
