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

std::string fixed(double value, int decimals) {
    return fixedRealText(value, decimals);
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

void LinePoints::add(double px, double py) {
    if (detail_ == LineDetail::EveryPoint) {
        // Absolute: "M x y L x y x y …".
        if (points_.empty()) {
            points_ += 'M';
        } else {
            points_ += relative_ ? " " : " L";
            relative_ = true;
        }
        // A faint line's in tenths of a pixel.
        const double perPixel = step_ == 1 ? 1.0 : static_cast<double>(kUnit) / step_;
        appendFixedReal(points_, px * perPixel, 3);
        points_ += ' ';
        appendFixedReal(points_, py * perPixel, 3);
        return;
    }
    const Point p{std::lround(px * kUnit), std::lround(py * kUnit)};
    // Floor division: the pixel column the point lies in.
    const long column = p.x >= 0 ? p.x / kUnit : -((-p.x + kUnit - 1) / kUnit);
    const Kept kept{p, order_++};
    if (!started_ || column != column_) {
        closeColumn();
        started_ = true;
        column_ = column;
        direction_ = 0;
        turns_ = 0;
        gather(kept);
        return;
    }
    const long step = p.y - last_.point.y;
    const int direction = step > 0 ? 1 : step < 0 ? -1 : 0;
    if (turning_) {
        // Each point where the line turns: rises, falls or runs level from there on, up to
        // kMostTurns in a column.
        if (direction != direction_) {
            put(last_.point);
            direction_ = direction;
            if (++turns_ == kMostTurns) {
                turning_ = false;
                gather(kept);
                return;
            }
        }
        last_ = kept;
        return;
    }
    if (direction != 0 && turns_ < kMostTurns) {
        if (direction_ != 0 && direction != direction_) {
            // The line turns back at the last point: from here on, each turn is kept.
            closeColumn();
            turning_ = true;
            direction_ = direction;
            ++turns_;
            last_ = kept;
            return;
        }
        direction_ = direction;
        // While the line only rises or only falls in its column, a point each pixel it moves.
        if (std::labs(p.y - first_.point.y) >= kUnit) {
            closeColumn();
            gather(kept);
            return;
        }
    }
    // The lowest value is drawn at the largest y; each extreme where it is first and last held.
    if (p.y > low_.point.y) {
        low_ = kept;
    }
    if (p.y >= low_.point.y) {
        lowEnd_ = kept;
    }
    if (p.y < high_.point.y) {
        high_ = kept;
    }
    if (p.y <= high_.point.y) {
        highEnd_ = kept;
    }
    last_ = kept;
}

void LinePoints::gather(const Kept& kept) {
    gathering_ = true;
    first_ = low_ = lowEnd_ = high_ = highEnd_ = last_ = kept;
}

void LinePoints::closeColumn() {
    if (turning_) {
        turning_ = false;
        put(last_.point);
        return;
    }
    if (!gathering_) {
        return;
    }
    gathering_ = false;
    Kept column[] = {first_, low_, lowEnd_, high_, highEnd_, last_};
    std::sort(std::begin(column), std::end(column),
              [](const Kept& a, const Kept& b) { return a.order < b.order; });
    for (std::size_t i = 0; i < std::size(column); ++i) {
        if (i == 0 || column[i].order != column[i - 1].order) {
            put(column[i].point);
        }
    }
}

// Leaves out a repeated point, and the pending one when the line from the last written
// point to the new one passes within kStraight of it and of every point left out before it:
// the directions from the written point that pass so near each of them narrow with each
// point, and while the new point lies within them it takes the pending one's place.
void LinePoints::put(Point p) {
    if (held_ == 0) {
        write(p);
        written_ = p;
        held_ = 1;
        return;
    }
    const Point& last = held_ == 2 ? pending_ : written_;
    if (p == last) {
        return;
    }
    const double dx = static_cast<double>(p.x - written_.x) / kUnit;
    const double dy = static_cast<double>(p.y - written_.y) / kUnit;
    if (held_ == 2) {
        // The new point must lie on, and beyond, the pending one's side.
        const double ahead = static_cast<double>(p.x - pending_.x) * (pending_.x - written_.x) +
                             static_cast<double>(p.y - pending_.y) * (pending_.y - written_.y);
        if (ahead > 0.0 && within(dx, dy)) {
            narrow(dx, dy);
            pending_ = p;
            return;
        }
        write(pending_);
        written_ = pending_;
        held_ = 1;
        put(p);
        return;
    }
    open_ = true;
    shut_ = false;
    narrow(dx, dy);
    pending_ = p;
    held_ = 2;
}

namespace {

// Positive when b lies counter-clockwise of a (less than half a turn), negative when
// clockwise.
double turn(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

}  // namespace

bool LinePoints::within(double dx, double dy) const {
    return open_ ||
           (!shut_ && turn(lowX_, lowY_, dx, dy) >= 0.0 && turn(dx, dy, highX_, highY_) >= 0.0);
}

void LinePoints::narrow(double dx, double dy) {
    const double squared = dx * dx + dy * dy;
    if (squared <= kStraight * kStraight) {
        return;  // every direction passes near enough to a point this close
    }
    // The directions that pass at kStraight from the point: its own turned either way by
    // the angle whose sine is kStraight over its distance.
    const double distance = std::sqrt(squared);
    const double sine = kStraight / distance;
    const double cosine = std::sqrt(squared - kStraight * kStraight) / distance;
    const double lowX = dx * cosine + dy * sine;
    const double lowY = dy * cosine - dx * sine;
    const double highX = dx * cosine - dy * sine;
    const double highY = dy * cosine + dx * sine;
    if (open_) {
        open_ = false;
        lowX_ = lowX, lowY_ = lowY, highX_ = highX, highY_ = highY;
        return;
    }
    if (turn(lowX_, lowY_, lowX, lowY) > 0.0) {
        lowX_ = lowX, lowY_ = lowY;
    }
    if (turn(highX, highY, highX_, highY_) > 0.0) {
        highX_ = highX, highY_ = highY;
    }
    shut_ = shut_ || turn(lowX_, lowY_, highX_, highY_) < 0.0;
}

namespace {

// A number of hundredths as the shortest text of its value: 96 ".96", -150 "-1.5", 0 "0".
void appendHundredths(std::string& out, long value) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    if (value >= 100 || value == 0) {
        out += std::to_string(value / 100);
    }
    if (const long part = value % 100; part != 0) {
        out += '.';
        out += static_cast<char>('0' + part / 10);
        if (part % 10 != 0) {
            out += static_cast<char>('0' + part % 10);
        }
    }
}

}  // namespace

// The first point absolute, each after it as the step from the one before; a faint line's in
// whole tenths of a pixel.
void LinePoints::write(Point exact) {
    const auto rounded = [this](long value) {
        return (value >= 0 ? value + step_ / 2 : value - step_ / 2) / step_;
    };
    const Point p{rounded(exact.x), rounded(exact.y)};
    const auto append = [this](long value) {
        if (step_ == 1) {
            appendHundredths(points_, value);
        } else {
            points_ += std::to_string(value);
        }
    };
    const bool first = points_.empty();
    const long dx = first ? p.x : p.x - lastWritten_.x;
    const long dy = first ? p.y : p.y - lastWritten_.y;
    lastWritten_ = p;
    if (first) {
        points_ += 'M';
    } else if (!relative_) {
        points_ += 'l';
        relative_ = true;
    } else if (dx >= 0) {
        points_ += ' ';
    }
    append(dx);
    if (dy >= 0) {
        points_ += ' ';
    }
    append(dy);
}

std::string LinePoints::take() {
    closeColumn();
    if (held_ == 2) {
        write(pending_);
    }
    held_ = 0;
    order_ = 0;
    relative_ = false;
    started_ = false;
    std::string points = std::move(points_);
    points_.clear();
    return points;
}

}  // namespace velkor::sim::svg
