#include "sim/show/svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "settings/real_text.h"

namespace velkor::sim::svg {

// Written exactly (as printf's "%.1f" and "%.0f" write them) by the project's own code,
// the same on every build.
std::string number(double value) {
    return fixedRealText(value, 1);
}

std::string wholeNumber(double value) {
    return fixedRealText(value, 0);
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] of a character XML allows, or 0.
std::size_t xmlCharacterAt(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) {
        return 0;
    }
    uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool character = code >= shortest[length] && code <= 0x10FFFF &&
                           !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return character ? length : 0;
}

}  // namespace

// Text as XML holds it: the markup characters escaped, and every byte that is no character
// of a UTF-8 XML file (a file name in another encoding, a control character) shown as the
// replacement character, so the chart stays a well-formed file.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = xmlCharacterAt(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (text[i]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

double niceStep(double span, int wanted) {
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

std::vector<std::size_t> labelRows(const std::vector<double>& xs,
                                   const std::vector<std::string>& labels, double charWidth) {
    std::vector<std::size_t> rows;
    std::vector<double> rowEnds;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > xs[i]) {
            ++row;
        }
        if (row == rowEnds.size()) {
            rowEnds.push_back(0.0);
        }
        rowEnds[row] = xs[i] + charWidth * static_cast<double>(labels[i].size()) + 8.0;
        rows.push_back(row);
    }
    return rows;
}

void ColumnThinner::add(double px, double py) {
    const long here = std::lround(px * 2.0);
    if (here != column_) {
        flush();
        column_ = here;
        low_ = high_ = py;
    }
    low_ = std::min(low_, py);
    high_ = std::max(high_, py);
    last_ = py;
}

void ColumnThinner::flush() {
    if (column_ < 0) {
        return;
    }
    // The slowest speed first: it is drawn lowest, at the largest y. Three points per
    // column, appended in place: the chart's longest part.
    for (const double y : {high_, low_, last_}) {
        appendFixedReal(points_, static_cast<double>(column_) / 2.0, 1);
        points_ += ',';
        appendFixedReal(points_, y, 1);
        points_ += ' ';
    }
}

std::string ColumnThinner::take() {
    flush();
    column_ = -1;
    std::string points = std::move(points_);
    points_.clear();
    return points;
}

}  // namespace velkor::sim::svg
