// Value lists, draws and the case-to-values mapping.
#include "sweep/study.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <charconv>
#include <cmath>

#include "sweep/distributions.hpp"
#include "sweep/random.hpp"
#include "sweep/sampling.hpp"

namespace vaultmix::sweep {
namespace {

// The most values a FROM:TO:N range may hold; parse_grid_values refuses a larger N with the same
// figure in its error text.
constexpr std::uint64_t MAX_GRID_POINTS = 100'000'000;

// Splits `s` at every `sep`: n separators give n + 1 parts.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        // Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty `s` gives one empty
        // part. The last part is taken when find returns npos, since substr(0, npos) is the rest.
        const std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        s.remove_prefix(at + 1);
    }
}

// from_chars for an unsigned type takes no sign, so "-1" and "+1" fail. A number out of range
// fails through ec, and trailing text such as "3x" fails because ptr must reach the end.
bool parse_count(std::string_view text, std::uint64_t& n) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// A linear, case-sensitive search of the seven deck names: "vps" finds nothing.
std::optional<int> variable_index(std::string_view name) {
    for (int i = 0; i < VARIABLE_COUNT; ++i) {
        if (VARIABLE_NAMES[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

// The array follows VARIABLE_NAMES' deck order. `variable` must lie in 0 to VARIABLE_COUNT - 1,
// because nothing here checks it.
double& value_of(DeckValues& d, int variable) {
    double* const fields[] = {&d.VCONT, &d.PCONT, &d.TCONT, &d.TREFK, &d.VPS, &d.VSPPS, &d.UPS};
    return *fields[variable];
}

// Reads only, through the non-const overload, so both overloads share one field table.
double value_of(const DeckValues& d, int variable) {
    return value_of(const_cast<DeckValues&>(d), variable);
}

// from_chars takes a leading '-' but not '+', so one '+' is stripped here: "+2.5" gives 2.5, while
// "+-1", "++1" and "+" alone fail. isfinite refuses the "inf" and "nan" that from_chars accepts.
bool parse_real(std::string_view text, double& x) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return false;  // one sign only
        }
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), x);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() &&
           std::isfinite(x);
}

// With no ':' the text is a comma list, where an empty item such as "1,,2" fails. With ':' it must
// be a range: "1:10:4" stores from 1, to 10 and points 4, and values stays empty.
std::string parse_grid_values(std::string_view text, GridAxis& axis) {
    axis.values.clear();
    axis.points = 0;
    axis.logarithmic = false;
    const auto ranged = split(text, ':');
    if (ranged.size() == 1) {
        for (std::string_view item : split(text, ',')) {
            double x;
            if (!parse_real(item, x)) {
                return "not a number: " + quoted(item);
            }
            axis.values.push_back(x);
        }
        return "";
    }
    if (ranged.size() != 3 && ranged.size() != 4) {
        return "expected FROM:TO:N, FROM:TO:N:log or a comma list";
    }
    double from, to;
    std::uint64_t n;
    if (!parse_real(ranged[0], from)) return "FROM is not a number: " + quoted(ranged[0]);
    if (!parse_real(ranged[1], to)) return "TO is not a number: " + quoted(ranged[1]);
    if (!parse_count(ranged[2], n) || n == 0 || n > MAX_GRID_POINTS) {
        return "N is not a count from 1 to 100000000: " + quoted(ranged[2]);
    }
    // N of 1 is accepted only when both ends are equal, as in "5:5:1".
    if (n == 1 && from != to) {
        return "N is 1 but FROM and TO differ (one value: write it alone)";
    }
    if (ranged.size() == 4) {
        if (ranged[3] != "log") return "unknown spacing " + quoted(ranged[3]) + " (only 'log')";
        // Both ends must share a sign, so a logarithmic axis such as "-100:-1:3:log" is allowed,
        // and zero is never an end.
        if (!(from > 0.0 && to > 0.0) && !(from < 0.0 && to < 0.0)) {
            return "log spacing needs FROM and TO of the same sign, not zero";
        }
        axis.logarithmic = true;
    }
    axis.from = from;
    axis.to = to;
    axis.points = n;
    return "";
}

double GridAxis::value(std::uint64_t k) const {
    if (!values.empty()) {
        return values[k];
    }
    // These end checks come before the division, so a one-point range (k 0, points 1) never
    // divides by points - 1 = 0, and both ends come back exactly as parsed.
    if (k == 0) {
        return from;
    }
    if (k == points - 1) {
        return to;
    }
    // Example: from 1, to 10, 4 points. For k 1, t is 1/3 and the linear value is 1 + 9/3 = 4.
    // With log spacing from 1 to 1000, the same k gives 1000^(1/3), which is about 10.
    const double t = static_cast<double>(k) / static_cast<double>(points - 1);
    double x;
    if (logarithmic) {
        // With from 1e-300 and to 1e300 the ratio overflows to inf, and with the ends swapped it
        // underflows to 0. Either case takes the log branch, and copysign restores the ends'
        // common sign.
        const double ratio = to / from;
        // A ratio beyond the doubles: interpolate the logarithms instead.
        x = std::isfinite(ratio) && ratio != 0.0
                ? from * std::pow(ratio, t)
                : std::copysign(std::exp(std::log(std::fabs(from)) * (1.0 - t) + std::log(std::fabs(to)) * t),
                                from);
    } else {
        // From -1e308 to 1e308 the span is inf, so the ends are weighed instead.
        const double span = to - from;
        // A span beyond the largest double: weigh the ends instead.
        x = std::isfinite(span) ? from + span * t : from * (1.0 - t) + to * t;
    }
    // Inside the ends whatever the rounding, so finite when they are.
    return std::clamp(x, std::min(from, to), std::max(from, to));
}

namespace {

// The numbers after a distribution's name, `count` of them.
std::string parse_numbers(const std::vector<std::string_view>& parts, std::size_t count, double* out) {
    // parts[0] is the distribution's name, hence k + 1; parse_draw has already checked that parts
    // holds count + 1 entries.
    for (std::size_t k = 0; k < count; ++k) {
        if (!parse_real(parts[k + 1], out[k])) return "not a number: " + quoted(parts[k + 1]);
    }
    return "";
}

// uniform:A:B, normal:MEAN:SD and lognormal:MEDIAN:GSD.
std::string check_two(Draw& draw) {
    // A == B is allowed and gives a constant draw. The !(x > y) forms below also fail on NaN.
    if (draw.kind == Draw::Kind::uniform) return draw.a <= draw.b ? "" : "uniform needs A <= B";
    if (draw.kind == Draw::Kind::lognormal) {
        if (!(draw.a > 0.0)) return "lognormal needs MEDIAN > 0";
        if (!(draw.b > 1.0)) return "lognormal needs a geometric standard deviation GSD > 1";
        // The farthest draw up, as a draw computes it: inf when it overflows.
        if (!std::isfinite(std::exp(std::log(draw.a) + std::log(draw.b) * LARGEST_NORMAL))) {
            return "lognormal draws could overflow: MEDIAN * GSD^8.57 must stay below 1.797e308";
        }
        return "";
    }
    // SD 0 is allowed, and every draw is then the mean.
    if (!(draw.b >= 0.0)) return "normal needs SD >= 0";
    // The farthest draw lies LARGEST_NORMAL standard deviations out; a
    // sum that stays finite here keeps every draw finite.
    if (!std::isfinite(std::fabs(draw.a) + draw.b * LARGEST_NORMAL)) {
        return "normal draws could overflow: |MEAN| + 8.57 * SD must stay below 1.797e308";
    }
    return "";
}

// triangular:A:MODE:B and truncnormal:MEAN:SD:A:B.
std::string check_more(Draw& draw) {
    if (draw.kind == Draw::Kind::triangular) {
        // parse_draw stored A, MODE and B in a, b and c. For triangular:0:2:5 the swap leaves a 0,
        // b 5 and c 2, the layout Draw's field comments give. Unlike uniform, A < B is required.
        std::swap(draw.b, draw.c);  // A:MODE:B read as a, b, c
        if (!(draw.a <= draw.c && draw.c <= draw.b && draw.a < draw.b)) return "triangular needs A <= MODE <= B, A < B";
        return std::isfinite(draw.b - draw.a) ? "" : "triangular needs B - A below 1.797e308";
    }
    // Here a is the mean, b the SD, and c and d the ends A and B.
    if (!(draw.b > 0.0)) return "truncnormal needs SD > 0";
    // Needs a double strictly between A and B: A 1 with B nextafter(1, 2) fails, as does any NaN.
    if (!(std::nextafter(draw.c, draw.d) < draw.d)) return "truncnormal needs A < B, a number between them";
    const double lo = (draw.c - draw.a) / draw.b, hi = (draw.d - draw.a) / draw.b;
    // The mass is taken in the tail where the cdf values are small. For mean 0, SD 1 and ends 10
    // to 11, normal_cdf(11) - normal_cdf(10) rounds to 1 - 1 = 0, while normal_cdf(-10) -
    // normal_cdf(-11) stays tiny but positive.
    const double mass = lo > 0.0 ? normal_cdf(-lo) - normal_cdf(-hi) : normal_cdf(hi) - normal_cdf(lo);
    if (!(mass >= 1e-300) || !std::isfinite(hi - lo)) {
        return "truncnormal's A to B lies too far out in the normal's tail (or too wide) to draw from";
    }
    return "";
}

// Split only at ',', because parse_draw split at ':'. An empty list fails on its one empty item,
// and a repeated value is kept as a separate entry.
std::string parse_choices(std::string_view list, Draw& draw) {
    draw.choices.clear();
    for (const std::string_view item : split(list, ',')) {
        double x;
        if (!parse_real(item, x)) return "not a number: " + quoted(item);
        draw.choices.push_back(x);
    }
    return "";
}

}  // namespace

std::string parse_draw(std::string_view text, Draw& draw) {
    struct Form {
        std::string_view name;
        Draw::Kind kind;
        std::size_t numbers;
    };
    static constexpr Form FORMS[] = {{"uniform", Draw::Kind::uniform, 2},         {"normal", Draw::Kind::normal, 2},
                                     {"lognormal", Draw::Kind::lognormal, 2},     {"triangular", Draw::Kind::triangular, 3},
                                     {"truncnormal", Draw::Kind::truncnormal, 4}, {"choice", Draw::Kind::choice, 1}};
    // split always returns at least one part, so parts[0] exists even for empty text.
    const auto parts = split(text, ':');
    const auto form = std::find_if(std::begin(FORMS), std::end(FORMS), [&](const Form& f) { return f.name == parts[0]; });
    if (form == std::end(FORMS) || parts.size() != form->numbers + 1) {
        return "expected uniform:A:B, normal:MEAN:SD, triangular:A:MODE:B, lognormal:MEDIAN:GSD, "
               "truncnormal:MEAN:SD:A:B or choice:A,B,C";
    }
    draw.kind = form->kind;
    if (draw.kind == Draw::Kind::choice) return parse_choices(parts[1], draw);
    double x[4] = {};
    if (std::string why = parse_numbers(parts, form->numbers, x); !why.empty()) return why;
    draw.a = x[0];
    draw.b = x[1];
    draw.c = x[2];
    draw.d = x[3];
    // choice has already returned, so here the count is 2 (check_two) or 3 or 4 (check_more). For
    // example, "normal:5:2" gives a 5 and b 2.
    return form->numbers == 2 ? check_two(draw) : check_more(draw);
}

std::uint64_t Study::case_count() const {
    if (monte_carlo()) {
        return samples;
    }
    // A grid's cases are the product of its axis sizes: 30 and 3 give 90.
    std::uint64_t n = 1;
    for (const GridAxis& a : axes) {
        n *= a.size();
    }
    return n;
}

void Study::varied_values(std::uint64_t index, double* out) const {
    if (monte_carlo()) {
        // Each case gets a fresh generator from (seed, index), so case i's values do not depend on
        // which cases ran before it. Draws take values from g in draw order.
        std::mt19937_64 g = case_generator(seed, index);
        for (std::size_t k = 0; k < draws.size(); ++k) {
            *out++ = sampling == Sampling::random
                         ? random_draw(draws[k], g)
                         : lhs_value(draws[k], lhs_stratum(seed, k, samples, index), samples, g);
        }
        return;
    }
    // A mixed-radix decode with the first axis fastest. With sizes 30 and 3, index 65 gives axis 0
    // value 65 % 30 = 5, then index 2 gives axis 1 value 2.
    for (const GridAxis& a : axes) {
        const std::uint64_t n = a.size();
        *out++ = a.value(index % n);
        index /= n;
    }
}

DeckValues Study::case_values(std::uint64_t index) const {
    DeckValues d = base;
    // A case file's varied keys are not deck fields, so the deck is returned as given.
    if (case_file()) {
        return d;
    }
    double values[MAX_VARIED];
    varied_values(index, values);
    const double* value = values;
    // Values are consumed in the order varied_values wrote them: draws first, then a grid's axes.
    // A grid has no draws, so the first loop does nothing there.
    for (const Draw& draw : draws) value_of(d, draw.variable) = *value++;
    if (!monte_carlo()) {
        for (const GridAxis& a : axes) value_of(d, a.variable) = *value++;
    }
    return d;
}

}  // namespace vaultmix::sweep

namespace vaultmix::sweep {
namespace {

// FNV-1a over 64-bit words: the fingerprint of a study's definition.
class Fingerprint {
public:
    void add(std::uint64_t word) {
        for (int k = 0; k < 8; ++k) {
            // Hashes the word's eight bytes, low byte first, each xored in and then multiplied by
            // the 64-bit FNV prime.
            hash_ = (hash_ ^ ((word >> (8 * k)) & 0xff)) * 0x100000001b3ull;
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 give different words.
    void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A draw's words: those of uniform and normal as they always were, the
// other distributions' after a word of their own.
void add_draw(Fingerprint& f, const Draw& d) {
    // The low bit marks normal and the rest is the variable. The other kinds add a word carrying
    // their kind, then c, d, and the choice count before the choice values.
    f.add(static_cast<std::uint64_t>(d.variable) * 2 + (d.kind == Draw::Kind::normal));
    f.add(d.a);
    f.add(d.b);
    if (d.kind == Draw::Kind::uniform || d.kind == Draw::Kind::normal) return;
    f.add(std::uint64_t{0x4449535400000000} + static_cast<std::uint64_t>(d.kind));
    f.add(d.c);
    f.add(d.d);
    f.add(d.choices.size());
    for (const double x : d.choices) f.add(x);
}

}  // namespace

std::string study_tag(const Study& study) {
    Fingerprint f;
    if (study.case_file()) {
        f.add(study.case_fingerprint);
    } else {
        for (int v = 0; v < VARIABLE_COUNT; ++v) f.add(value_of(study.base, v));
    }
    f.add(study.samples);
    f.add(study.seed);
    const bool lhs = study.monte_carlo() && study.sampling == Sampling::latin_hypercube;
    // The marker word is added only for a Latin hypercube, so a random study hashes the same words
    // without it.
    if (lhs) f.add(std::uint64_t{0x4c48530000000001});
    const auto name = [&](int variable) {
        return study.case_file() ? study.keys[static_cast<std::size_t>(variable)]
                                 : std::string(VARIABLE_NAMES[variable]);
    };
    std::string tag = std::string(study.case_file() ? "case-" : "") + (study.monte_carlo() ? "mc" : "grid") +
                      (lhs ? ":lhs" : "");
    for (const Draw& d : study.draws) {
        tag += ":" + name(d.variable);
        add_draw(f, d);
    }
    for (const GridAxis& a : study.axes) {
        tag += ":" + name(a.variable) + "*" + std::to_string(a.size()) + (a.logarithmic ? "*log" : "");
        f.add(static_cast<std::uint64_t>(a.variable) * 2 + a.logarithmic);
        f.add(a.values.size());
        for (const double x : a.values) f.add(x);
        f.add(a.from);
        f.add(a.to);
        f.add(a.points);
    }
    char hex[17];
    // Always 16 lowercase hex digits, which is the form study_from_tag checks for in the last
    // part.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(f.value()));
    return tag + ":" + hex;
}

bool study_from_tag(std::string_view tag, Study& study) {
    const auto parts = split(tag, ':');
    // Takes only a tag with the properties after its comma removed. A "case-" tag fails here,
    // because parts[0] must be exactly "mc" or "grid".
    if (parts.size() < 3 || (parts[0] != "mc" && parts[0] != "grid") || parts.back().size() != 16 ||
        parts.back().find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return false;
    }
    const bool mc = parts[0] == "mc";
    const bool lhs = mc && parts[1] == "lhs";
    study.sampling = lhs ? Sampling::latin_hypercube : Sampling::random;
    study.draws.clear();
    study.axes.clear();
    bool seen[VARIABLE_COUNT] = {};
    // The last part is the hash and is skipped. "lhs" counts as a marker only in a Monte Carlo
    // tag.
    for (std::size_t k = lhs ? 2 : 1; k + 1 < parts.size(); ++k) {
        const auto field = split(parts[k], '*');
        const auto v = variable_index(field[0]);
        // `seen` refuses a variable named twice. A Monte Carlo field must have no '*', while for a
        // grid the size test always holds and the fields are checked below. For example,
        // "VPS*30*log" gives an axis of 30 points with log spacing.
        if (!v || seen[*v] || field.size() != (mc ? 1u : field.size())) return false;
        seen[*v] = true;
        if (mc) {
            study.draws.emplace_back().variable = *v;
            continue;
        }
        GridAxis axis;
        axis.variable = *v;
        if (field.size() < 2 || field.size() > 3 || !parse_count(field[1], axis.points) || axis.points == 0 ||
            (field.size() == 3 && field[2] != "log")) {
            return false;
        }
        axis.logarithmic = field.size() == 3;
        study.axes.push_back(axis);
    }
    // The tag must name at least one draw or axis.
    return !(mc ? study.draws.empty() : study.axes.empty());
}

}  // namespace vaultmix::sweep
