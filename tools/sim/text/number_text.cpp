/*
 * Formats numbers for messages, rounding before the text is made where a unit calls for it.
 */
#include "sim/text/number_text.h"

#include <cmath>
#include <cstdio>

namespace velkor::sim {

std::string numberText(double value) {
    if (std::fabs(value) >= 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Six decimals come out, so 45.500000 shrinks to 45.5, and 380.000000 to "380." and then 380.
    // The point stops the loop before the whole number's own zeros.
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string roundedMetres(double metres) {
    return numberText(std::round(metres)) + " m";
}

std::string roundedKmh(double kmh) {
    return numberText(std::round(kmh * 10.0) / 10.0) + " km/h";
}

std::string tenthsKmh(double kmh) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km/h", kmh);
    return text;
}

}  // namespace velkor::sim
