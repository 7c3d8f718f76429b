// The units a case file may state a value in: a bare number is in the SI
// unit of its quantity (m3, Pa, degrees C, kg, J/kg, m3/kg, J/(kg K), % for
// the humidity, a fraction for the quality); a string is a number, blanks,
// and a unit from a fixed table. A scanner that splits the text and a table
// that converts; failures are values.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vaultmix {

enum class Quantity {
    volume,           // m3
    pressure,         // Pa
    temperature,      // degrees C
    mass,             // kg
    specific_energy,  // J/kg: internal energy, enthalpy
    specific_volume,  // m3/kg
    specific_heat,    // J/(kg K): gas constant, cp
    absolute_temperature,  // K: the air's reference temperature
    humidity,         // a fraction; a bare number is a percentage
    quality,          // a fraction: a bare number is 0 to 1
};

// One unit of the table: its spelling, its quantity, and the SI value of
// x in it, scale * x + offset (offset for temperatures only).
struct Unit {
    std::string_view name;
    Quantity quantity;
    double scale;
    double offset;
};

// The whole table, in the order the manual lists it.
std::span<const Unit> unit_table();

// The unit a bare number of `q` is in, as the record writes it ("m3", "Pa",
// "degC", ...).
std::string_view si_unit(Quantity q);

// What a quantity is called in a message: "a volume", "a pressure", ...
std::string_view quantity_words(Quantity q);

// The spellings accepted for `q`, "Pa, kPa, MPa, bar or psia".
std::string units_of(Quantity q);

enum class UnitError {
    none,
    no_number,     // the text does not start with a finite number
    too_large,     // it starts with a number beyond the doubles ("1e400 m3")
    no_unit,       // a number without a unit in a string
    unknown_unit,  // a unit not in the table
    wrong_kind,    // a unit of another quantity
};

struct UnitValue {
    UnitError error = UnitError::none;
    double si = 0.0;           // the value in the SI unit of the quantity
    std::string_view unit;     // the unit as written ("" for a bare number)
    const Unit* found = nullptr;  // the unit's entry, for wrong_kind the other quantity's
};

// A bare number of quantity `q` in its SI unit (a humidity in %, given
// back as a fraction like every humidity).
UnitValue bare_value(double x, Quantity q);

// "354 m3", "15.5 MPa", "26.85 degC", "100 %" as quantity `q`.
UnitValue text_value(std::string_view text, Quantity q);

}  // namespace vaultmix
