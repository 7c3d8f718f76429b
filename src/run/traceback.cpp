// Traceback rows from libbacktrace (which reads the binary's own debug
// information and symbols) and dladdr for the module name. A row inside
// one of the program's routines, found by the entry address of the
// function whose code holds it, shows the routine, the line of the
// routine's own statement in progress and the source file; all others
// "Unknown".
#include "run/traceback.hpp"

#include <backtrace.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>

#include "run/system_calls.hpp"

// The executable's own image, from its first byte to the end of its code.
// Its rows are named from the system's name for the executable: the loader
// knows none for a static one and reports argv[0], which the caller chose,
// for a dynamic one.
extern "C" const char __ehdr_start[];
extern "C" const char etext[];

namespace vaultmix {
namespace {

constexpr int MAX_ROWS = 20;

struct Walk {
    backtrace_state* state;
    std::string* text;
    int rows = 0;
    const char* last_routine = nullptr;  // routine of the previous row
    char exe_name[256] = {};
    // A row inside one of the routines waits until the callbacks for its
    // address end: the last of them is the routine's own body.
    bool pending = false;
    std::uintptr_t pending_pc = 0;
    const char* pending_routine = nullptr;
    int pending_line = 0;
    const char* pending_file = nullptr;
};

std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void on_symbol(void* data, std::uintptr_t, const char*, std::uintptr_t symval, std::uintptr_t) {
    *static_cast<std::uintptr_t*>(data) = symval;
}

void on_error(void*, const char*, int) {}

// The routine whose code holds `pc` (helpers are folded into the routines
// that call them), or nullptr.
const char* routine_at(backtrace_state* state, std::uintptr_t pc) {
    std::uintptr_t entry = 0;
    backtrace_syminfo(state, pc, on_symbol, on_error, &entry);
    for (const Routine& r : program_routines()) {
        if (entry != 0 && r.entry == entry) {
            return r.name;
        }
    }
    return nullptr;
}

void pad(std::string& text, std::string_view s, std::size_t width, bool cut) {
    if (cut && s.size() > width) {
        s = s.substr(0, width);
    }
    text += s;
    if (s.size() < width) {
        text.append(width - s.size(), ' ');
    }
}

void add_row(Walk& walk, std::uintptr_t pc, const char* routine, int line, const char* file) {
    std::string& text = *walk.text;
    Dl_info info{};
    std::string_view module = "Unknown";
    if (pc >= reinterpret_cast<std::uintptr_t>(__ehdr_start) &&
        pc < reinterpret_cast<std::uintptr_t>(etext) && walk.exe_name[0] != '\0') {
        module = walk.exe_name;
    } else if (::dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr &&
               info.dli_fname[0] != '\0') {
        module = base_name(info.dli_fname);
    }
    pad(text, module, 17, true);
    char field[32];
    std::snprintf(field, sizeof field, "  %08X  ", static_cast<unsigned>(pc & 0xFFFFFFFFu));
    text += field;
    pad(text, routine != nullptr ? routine : "Unknown", 17, true);
    if (routine != nullptr) {
        std::snprintf(field, sizeof field, "  %10d  ", line);
    } else {
        std::snprintf(field, sizeof field, "  %10s  ", "Unknown");
    }
    text += field;
    text += routine != nullptr && file != nullptr ? base_name(file) : "Unknown";
    text += '\n';
    ++walk.rows;
    walk.last_routine = routine;
}

void flush_pending(Walk& walk) {
    if (!walk.pending || walk.rows >= MAX_ROWS) {
        return;
    }
    walk.pending = false;
    if (walk.last_routine != nullptr && std::strcmp(walk.pending_routine, walk.last_routine) == 0) {
        return;  // the same routine further out: one row for it
    }
    add_row(walk, walk.pending_pc, walk.pending_routine, walk.pending_line, walk.pending_file);
}

int on_frame(void* data, std::uintptr_t pc, const char* filename, int lineno, const char*) {
    Walk& walk = *static_cast<Walk*>(data);
    if (walk.pending && walk.pending_pc != pc) {
        flush_pending(walk);
    }
    if (walk.rows >= MAX_ROWS) {
        return 1;
    }
    if (pc == 0 || pc == static_cast<std::uintptr_t>(-1)) {
        return 0;
    }
    if (const char* routine = routine_at(walk.state, pc); routine != nullptr) {
        walk.pending = true;
        walk.pending_pc = pc;
        walk.pending_routine = routine;
        walk.pending_line = lineno;
        walk.pending_file = filename;
        return 0;
    }
    add_row(walk, pc, nullptr, lineno, filename);
    return 0;
}

}  // namespace

void append_traceback(std::string& text) {
    pad(text, "Image", 19, false);
    pad(text, "PC", 10, false);
    pad(text, "Routine", 19, false);
    pad(text, "Line", 12, false);
    pad(text, "Source", 19, false);
    text += '\n';
    // libbacktrace keeps what it has read of the binary in its state, which
    // lives as long as the process: made once, at the first traceback.
    static backtrace_state* const state = backtrace_create_state(nullptr, 0, on_error, nullptr);
    if (state == nullptr) {
        return;
    }
    Walk walk{state, &text};
    char exe[PATH_MAX];
    const ssize_t n = sys::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        const std::string_view b = base_name(exe);
        std::memcpy(walk.exe_name, b.data(), b.size() < 255 ? b.size() : 255);
    }
    backtrace_full(state, 0, on_frame, on_error, &walk);
    flush_pending(walk);
}

}  // namespace vaultmix
