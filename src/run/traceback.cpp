// Traceback rows from libbacktrace (which reads the binary's own debug
// information, inlined calls included) and dladdr for the module name.
// Rows inside the program's routines show the routine, the source line of
// the statement in progress and the source file; all others "Unknown".
#include "run/traceback.hpp"

#include <backtrace.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>

// The executable's own image, from its first byte to the end of its code.
// Its rows are named from the system's name for the executable: the loader
// knows none for a static one and reports argv[0], which the caller chose,
// for a dynamic one.
extern "C" const char __ehdr_start[];
extern "C" const char etext[];

namespace vaultmix {
namespace {

constexpr int MAX_ROWS = 20;

struct RoutineName {
    std::string_view function;  // qualified name without parameters
    const char* routine;        // nullptr: a helper folded into its caller's row
};

// The program's routines. Helpers that are part of a routine's statement
// (the range test, the polynomial, writing a block to both channels) show
// no row of their own: the routine's row shows the line that called them.
constexpr RoutineName ROUTINES[] = {
    {"vaultmix::PSAT", "PSAT"},
    {"vaultmix::VLSAT", "VLSAT"},
    {"vaultmix::VVSAT", "VVSAT"},
    {"vaultmix::ULSAT", "ULSAT"},
    {"vaultmix::UVSAT", "UVSAT"},
    {"vaultmix::FRES", "FRES"},
    {"vaultmix::VAULTMIX", "VAULTMIX"},
    {"vaultmix::read_deck", "VAULTMIX"},
    {"vaultmix::start_up", "VAULTMIX"},
    {"vaultmix::search_equilibrium", "VAULTMIX"},
    {"vaultmix::(anonymous namespace)::final_state", "VAULTMIX"},
    {"vaultmix::(anonymous namespace)::write_both", nullptr},
    {"vaultmix::(anonymous namespace)::range_test", nullptr},
    {"vaultmix::(anonymous namespace)::horner", nullptr},
};

struct Walk {
    std::string* text;
    int rows = 0;
    const char* last_routine = nullptr;  // routine of the previous row
    char exe_name[256] = {};
};

std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Looks the function up; sets `found` when it is one of the program's.
const char* lookup_routine(const char* function, bool& found) {
    found = false;
    if (function == nullptr) {
        return nullptr;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(function, nullptr, nullptr, &status);
    std::string_view name = status == 0 && demangled != nullptr ? demangled : function;
    // Cut the parameter list, but keep "(anonymous namespace)".
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '(' && name.substr(i, 21) != "(anonymous namespace)") {
            name = name.substr(0, i);
            break;
        }
    }
    // Inlined calls may carry the plain name only; it is matched against
    // the last part of the qualified one.
    const bool plain = name.find("::") == std::string_view::npos;
    const char* routine = nullptr;
    for (const RoutineName& r : ROUTINES) {
        const std::string_view last = r.function.substr(r.function.rfind("::") + 2);
        if (name == r.function || (plain && name == last)) {
            found = true;
            routine = r.routine;
            break;
        }
    }
    std::free(demangled);
    return routine;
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

int on_frame(void* data, std::uintptr_t pc, const char* filename, int lineno, const char* function) {
    Walk& walk = *static_cast<Walk*>(data);
    if (walk.rows >= MAX_ROWS) {
        return 1;
    }
    if (pc == 0 || pc == static_cast<std::uintptr_t>(-1)) {
        return 0;
    }
    bool found = false;
    const char* routine = lookup_routine(function, found);
    if (found && routine == nullptr) {
        return 0;  // a helper: its caller's row follows
    }
    if (routine != nullptr && walk.last_routine != nullptr &&
        std::strcmp(routine, walk.last_routine) == 0) {
        return 0;  // the same routine further out: one row for it
    }
    add_row(walk, pc, routine, lineno, filename);
    return 0;
}

void on_error(void*, const char*, int) {}

}  // namespace

const char* routine_for_function(const char* function) {
    bool found = false;
    return lookup_routine(function, found);
}

void append_traceback(std::string& text) {
    pad(text, "Image", 19, false);
    pad(text, "PC", 10, false);
    pad(text, "Routine", 19, false);
    pad(text, "Line", 12, false);
    pad(text, "Source", 19, false);
    text += '\n';
    static backtrace_state* state = backtrace_create_state(nullptr, 0, on_error, nullptr);
    if (state == nullptr) {
        return;
    }
    Walk walk{&text};
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        const std::string_view b = base_name(exe);
        std::memcpy(walk.exe_name, b.data(), b.size() < 255 ? b.size() : 255);
    }
    backtrace_full(state, 0, on_frame, on_error, &walk);
}

}  // namespace vaultmix
