// Number and cell texts shared by the grid, its exports and the fields.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kit {

// The shortest decimal text of a value rounded to cents (store::numText),
// without floating-point noise and thousands separators: 100, 12.5, 0.3
// (for 0.1 + 0.2), -30.
QString numberText(double value);

// The text a grid cell shows for a value: numbers as numberText, date-times
// as "yyyy-MM-dd HH:mm:ss", dates as "yyyy-MM-dd", null as empty text.
QString cellText(const QVariant& value);

// The value of a cell as a number, or nothing when it is not one. Numbers
// stored as text ("12.5", " 3 ") count; empty text and null do not.
std::optional<double> cellNumber(const QVariant& value);

// Adds numbers the way the grid shows them, in whole cents, so a column of
// money sums exactly (0.1 + 0.2 is 0.3) however long it is.
class Sum {
public:
    void add(double value);
    double total() const;

private:
    qint64 cents_ = 0;
};

}  // namespace kit
