// Saturation correlations against reference values, the VVSAT table switch
// and the range warnings (strict limits, report file first, NaN silent).
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "model/correlations.hpp"
#include "model/recording_observer.hpp"

namespace vaultmix {
namespace {

using testing::Event;
using testing::RecordingObserver;

// Reference values are given to 10 significant digits.
void expect_10_digits(double actual, double reference) {
    EXPECT_NEAR(actual, reference, std::fabs(reference) * 5e-10) << "reference " << reference;
}

struct Reference {
    double T, psat, vlsat, vvsat, ulsat, uvsat;
};

TEST(Correlations, ReferenceValues) {
    const Reference table[] = {
        {5, 871.9686764, 0.001000108327, 143.9115404, 21048.44008, 2382109.389},
        {50, 12338.68603, 0.001012111354, 12.2079375, 209235.0380, 2443418.205},
        {100, 101315.8290, 0.00104352576, 1.67274, 419054.1351, 2506877.811},
        {150, 476019.3298, 0.001090777436, 0.3926915625, 631603.7036, 2559565.528},
        {200, 1555079.829, 0.00115661052, 0.12956, 850643.4326, 2594370.640},
    };
    for (const Reference& r : table) {
        SCOPED_TRACE(::testing::Message() << "T = " << r.T);
        RecordingObserver out;
        expect_10_digits(PSAT(&out, r.T), r.psat);
        expect_10_digits(VLSAT(&out, r.T), r.vlsat);
        expect_10_digits(VVSAT(&out, r.T), r.vvsat);
        expect_10_digits(ULSAT(&out, r.T), r.ulsat);
        expect_10_digits(UVSAT(&out, r.T), r.uvsat);
        EXPECT_TRUE(out.events.empty());
    }
}

TEST(Correlations, InitialStateAtThirtyDegreesToTheBit) {
    RecordingObserver out;
    EXPECT_EQ(PSAT(&out, 30.0), 4238.65350085);
    EXPECT_EQ(1.0 / VVSAT(&out, 30.0), 0.03058357696515561);
    EXPECT_EQ(UVSAT(&out, 30.0), 2416420.964410856);
}

TEST(Correlations, VapourVolumeSwitchesTableAtOneHundred) {
    RecordingObserver out;
    expect_10_digits(VVSAT(&out, 100.0), 1.67274);
    EXPECT_NEAR(VVSAT(&out, 99.999), 1.808042, 5e-7);
    // NaN takes the upper table and gives NaN without an event.
    EXPECT_TRUE(std::isnan(VVSAT(&out, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(out.events.empty());
}

TEST(Correlations, RangeEventAtStrictLimitsAndTheValueAllTheSame) {
    using Fn = double (*)(RangeWatch*, double);
    const Fn functions[] = {PSAT, VLSAT, VVSAT, ULSAT, UVSAT};
    struct Case {
        double T;
        bool outside;
    };
    const Case cases[] = {
        {4.999, true}, {5.0, false}, {200.0, false}, {200.001, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), true}, {-273.15, true},
    };
    for (Fn f : functions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "T = " << c.T);
            RecordingObserver watch;
            const double value = f(&watch, c.T);
            if (!c.outside) {
                EXPECT_TRUE(watch.events.empty());
                continue;
            }
            ASSERT_EQ(watch.events.size(), 1u);
            EXPECT_EQ(watch.events[0].kind, Event::range);
            EXPECT_EQ(watch.events[0].T, c.T);
            // The value is returned all the same, and without a watch.
            EXPECT_EQ(f(nullptr, c.T), value);
            if (std::isfinite(c.T)) {
                EXPECT_TRUE(std::isfinite(value));
            }
        }
    }
}

}  // namespace
}  // namespace vaultmix
