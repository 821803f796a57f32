// Numbers as the messages, the account and the reports show them.
#pragma once

#include <string>

namespace velkor::sim {

// A number without trailing zeros, and huge ones with an exponent.
std::string numberText(double value);

// A distance rounded to the metre: "380 m".
std::string roundedMetres(double metres);

// A speed rounded to a tenth, without trailing zeros: "45 km/h", "45.5 km/h".
std::string roundedKmh(double kmh);

// A speed with its tenth always shown, as the account tells the permitted speed and the
// train's: "45.0 km/h".
std::string tenthsKmh(double kmh);

}  // namespace velkor::sim
