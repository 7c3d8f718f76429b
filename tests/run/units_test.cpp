// The case file's units: every entry of the table converts a value to the
// SI unit of its quantity, a bare number is in that unit already (a
// humidity in %), and each way a value can fail is told apart.
#include "run/units.hpp"

#include "report/shortest_form.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vaultmix {
namespace {

TEST(Units, EachUnitConvertsToTheQuantitysOwnUnit) {
    const struct {
        const char* text;
        Quantity q;
        double si;
    } cases[] = {
        {"50970 m3", Quantity::volume, 50970.0},
        {"1000 L", Quantity::volume, 1.0},
        {"1 ft3", Quantity::volume, 0.028316846592},
        {"101325 Pa", Quantity::pressure, 101325.0},
        {"101.325 kPa", Quantity::pressure, 101325.0},
        {"15.5 MPa", Quantity::pressure, 15.5e6},
        {"1.01325 bar", Quantity::pressure, 101325.0},
        {"14.6959 psia", Quantity::pressure, 101325.0},
        {"26.85 degC", Quantity::temperature, 26.85},
        {"300 K", Quantity::temperature, 26.85},
        {"212 degF", Quantity::temperature, 100.0},
        {"52000 kg", Quantity::mass, 52000.0},
        {"52 t", Quantity::mass, 52000.0},
        {"1 lbm", Quantity::mass, 0.45359237},
        {"1267 kJ/kg", Quantity::specific_energy, 1.267e6},
        {"1 Btu/lbm", Quantity::specific_energy, 2326.0},
        {"1.0 L/kg", Quantity::specific_volume, 1e-3},
        {"1 ft3/lbm", Quantity::specific_volume, 0.028316846592 / 0.45359237},
        {"1.014 kJ/(kg K)", Quantity::specific_heat, 1014.0},
        {"0 degC", Quantity::absolute_temperature, 273.15},
        {"40 %", Quantity::humidity, 0.4},
        {"30 %", Quantity::quality, 0.3},
        {"  7e6   Pa ", Quantity::pressure, 7e6},
        {"+1 m3", Quantity::volume, 1.0},
    };
    for (const auto& c : cases) {
        const UnitValue v = text_value(c.text, c.q);
        EXPECT_EQ(v.error, UnitError::none) << c.text;
        EXPECT_NEAR(v.si, c.si, 1e-5 * std::fabs(c.si) + 1e-12) << c.text;
    }
    EXPECT_EQ(bare_value(40.0, Quantity::humidity).si, 0.4);
    // A bare humidity and the same in % are one value, to the bit.
    for (const double h : {1.0, 33.3, 57.0, 99.9}) {
        EXPECT_EQ(bare_value(h, Quantity::humidity).si, text_value(shortest_text(h) + " %", Quantity::humidity).si);
    }
    EXPECT_EQ(bare_value(15.5e6, Quantity::pressure).si, 15.5e6);
    EXPECT_EQ(bare_value(0.3, Quantity::quality).si, 0.3);
}

TEST(Units, FailuresAreToldApart) {
    const struct {
        const char* text;
        Quantity q;
        UnitError error;
    } cases[] = {
        {"MPa 15.5", Quantity::pressure, UnitError::no_number},
        {"", Quantity::pressure, UnitError::no_number},
        {"1e999 Pa", Quantity::pressure, UnitError::too_large},
        {"+-1 m3", Quantity::volume, UnitError::no_number},
        {"15.5", Quantity::pressure, UnitError::no_unit},
        {"15.5 MPA", Quantity::pressure, UnitError::unknown_unit},
        {"15.5 atm", Quantity::pressure, UnitError::unknown_unit},
        {"15.5 kg", Quantity::pressure, UnitError::wrong_kind},
        {"300 degC", Quantity::mass, UnitError::wrong_kind},
        {"1 kJ/kg", Quantity::specific_heat, UnitError::wrong_kind},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_value(c.text, c.q).error, c.error) << c.text;
    }
    EXPECT_EQ(text_value("15.5 kg", Quantity::pressure).found->quantity, Quantity::mass);
    EXPECT_EQ(bare_value(INFINITY, Quantity::mass).error, UnitError::no_number);
}

TEST(Units, MessagesListEveryUnitOfAQuantity) {
    EXPECT_EQ(units_of(Quantity::pressure), "Pa, kPa, MPa, bar or psia");
    EXPECT_EQ(units_of(Quantity::temperature), "degC, K or degF");
    EXPECT_EQ(si_unit(Quantity::specific_volume), "m3/kg");
}

}  // namespace
}  // namespace vaultmix
