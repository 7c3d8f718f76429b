#include "sweep/summary_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "report/case_record.hpp"
#include "sweep/figures.hpp"
#include "version.hpp"

namespace vaultmix::sweep {
namespace {

std::string number(double x) {
    if (!std::isfinite(x)) return "null";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// A JSON string, as the calculation record writes one.
std::string quoted(std::string_view s) { return json_string(std::string(s)); }

std::string field(std::string_view name, const std::string& value) { return quoted(name) + ": " + value; }

// "{a, b}" with `items` joined; on lines of their own, indented by
// `indent`, when `lines`.
std::string object(const std::vector<std::string>& items, const std::string& indent, bool lines, char open = '{') {
    const char close = open == '{' ? '}' : ']';
    if (items.empty()) return std::string(1, open) + close;
    std::string s(1, open);
    for (std::size_t k = 0; k < items.size(); ++k) {
        s += k == 0 ? "" : ",";
        s += lines ? "\n" + indent + "  " : k == 0 ? "" : " ";
        s += items[k];
    }
    return s + (lines ? "\n" + indent : "") + close;
}

std::string count(std::uint64_t n) { return std::to_string(n); }

std::string study_part(const SummaryIdentity& id, const Tally& t) {
    const SummaryShape& shape = t.shape();
    const KeyColumns& keys = t.key_columns();
    std::vector<std::string> varied, fixed;
    std::vector<bool> is_varied(VARIABLE_COUNT, false);
    for (const int v : shape.varied) {
        const auto k = static_cast<std::size_t>(v);
        const bool deck = keys.keys.empty();
        if (deck) is_varied[k] = true;
        varied.push_back(object({field("name", quoted(deck ? VARIABLE_NAMES[k] : keys.keys[k])),
                                 field("unit", quoted(deck ? VARIABLE_UNITS[k] : keys.units[k]))}, "", false));
    }
    for (int v = 0; id.has_base && v < VARIABLE_COUNT; ++v) {
        if (is_varied[static_cast<std::size_t>(v)]) continue;
        fixed.push_back(object({field("name", quoted(VARIABLE_NAMES[v])), field("value", number(value_of(id.base, v))),
                                field("unit", quoted(VARIABLE_UNITS[v]))}, "", false));
    }
    const std::size_t colon = id.tag.rfind(':');
    return field("study", object({field("tag", quoted(id.tag)),
                                  field("kind", quoted(shape.monte_carlo ? "monte_carlo" : "grid")),
                                  field("fingerprint", quoted(colon == std::string::npos ? "" : id.tag.substr(colon + 1))),
                                  field("properties", quoted(id.properties)), field("cases", count(id.study_cases)),
                                  field("first_case", count(id.first_case)), field("summarised_cases", count(t.cases())),
                                  field("varied", object(varied, "    ", true, '[')),
                                  field("fixed", object(fixed, "    ", true, '['))},
                                 "  ", true));
}

std::string endings_part(const Tally& t) {
    const std::uint64_t converged = t.cases() - t.no_root.count - t.not_converged.count - t.refused.count;
    return field("endings", object({field("converged", count(converged)),
                                    field("inside_model", count(t.figures().in_model)),
                                    field("outside_model", count(t.converged_outside.count)),
                                    field("slipped", count(t.converged_slipped)),
                                    field("no_root", count(t.no_root.count)),
                                    field("not_converged", count(t.not_converged.count)),
                                    field("refused", count(t.refused.count))},
                                   "  ", true));
}

std::string outputs_part(const Tally& t) {
    const SummaryFigures& f = t.figures();
    const bool mc = t.shape().monte_carlo;
    std::vector<std::string> outputs;
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        const Spread& s = f.spread[o];
        const bool any = s.count != 0;
        std::vector<std::string> items = {field("unit", quoted(SUMMARY_OUTPUT_UNITS[o])), field("count", count(s.count))};
        if (mc) {
            for (const auto& [name, x] : {std::pair{"mean", s.mean}, {"sd", s.sd}}) {
                items.push_back(field(name, number(any ? x : NAN)));
            }
        }
        items.push_back(field("min", number(any ? s.min : NAN)));
        if (mc) {
            for (const auto& [name, x] : {std::pair{"p5", s.p5}, {"p50", s.p50}, {"p95", s.p95}}) {
                items.push_back(field(name, number(any ? x : NAN)));
            }
        }
        items.push_back(field("max", number(any ? s.max : NAN)));
        if (mc) {
            items.push_back(field("bound", object({field("lower", number(f.bound[o][0])),
                                                   field("upper", number(f.bound[o][1]))}, "", false)));
        }
        outputs.push_back(field(SUMMARY_OUTPUT_NAMES[o], object(items, "    ", true)));
    }
    return field("outputs", object(outputs, "  ", true));
}

std::string bound_part(const Tally& t) {
    const SummaryFigures& f = t.figures();
    const BoundSettings& b = t.bound_settings();
    const std::string r = ordinal(f.order);
    const std::string which = f.order == 0 ? ""
                              : b.side == BoundSide::upper ? r + " largest"
                              : b.side == BoundSide::lower ? r + " smallest"
                                                           : r + " smallest and " + r + " largest";
    return field("bound", object({field("coverage", number(b.coverage)), field("confidence", number(b.confidence)),
                                  field("side", quoted(bound_side_name(b.side))),
                                  field("order", count(f.order)), field("order_text", quoted(which)),
                                  field("needs_cases", count(f.needs)),
                                  field("without_result", count(f.beyond)),
                                  field("given", f.bound_given ? "true" : "false")},
                                 "  ", true));
}

std::string correlations_part(const Tally& t) {
    const SummaryFigures& f = t.figures();
    const KeyColumns& keys = t.key_columns();
    std::vector<std::string> inputs;
    for (std::size_t j = 0; j < f.influence.size(); ++j) {
        const auto v = static_cast<std::size_t>(t.shape().varied[j]);
        std::vector<std::string> items = {field("name", quoted(keys.keys.empty() ? VARIABLE_NAMES[v] : keys.keys[v]))};
        for (int o = 0; o < CORRELATED_OUTPUTS; ++o) {
            const Influence& i = f.influence[j][static_cast<std::size_t>(o)];
            items.push_back(field(SUMMARY_OUTPUT_NAMES[o], object({field("pearson", number(i.pearson)),
                                                            field("spearman", number(i.spearman)),
                                                            field("prcc", number(i.prcc)),
                                                            field("srrc", number(i.srrc))}, "", false)));
        }
        inputs.push_back(object(items, "      ", true));
    }
    std::vector<std::string> r2;
    for (int o = 0; o < CORRELATED_OUTPUTS; ++o) r2.push_back(field(SUMMARY_OUTPUT_NAMES[o], number(f.r2[o])));
    return field("correlations", object({field("sample", count(f.sample)), field("stride", count(f.stride)),
                                         field("inputs", object(inputs, "    ", true, '[')),
                                         field("rank_regression_r2", object(r2, "", false))},
                                        "  ", true));
}

}  // namespace

std::string summary_json(const SummaryIdentity& identity, const Tally& tally) {
    std::vector<std::string> parts = {field("program", quoted("vaultmix-sweep")), field("version", quoted(VERSION)),
                                      study_part(identity, tally), endings_part(tally), outputs_part(tally)};
    if (tally.shape().monte_carlo) {
        parts.push_back(bound_part(tally));
        parts.push_back(correlations_part(tally));
    }
    return object(parts, "", true) + "\n";
}

}  // namespace vaultmix::sweep
