// Input fields: money and count fields, digit-only fields, date and time
// pickers.
//
//     auto* amount = new kit::MoneyEdit("0.00");   // two decimals, "0.00" for zero
//     auto* gift   = new kit::MoneyEdit("0.0");    // one decimal
//     auto* uses   = new kit::MoneyEdit("0;(0)");  // whole numbers, negatives as (5)
//     auto* month  = new kit::DigitEdit(2);        // digits only, at most 2
//     auto* from   = new kit::DateEdit;            // shows yyyy-MM-dd
//     auto* at     = new kit::TimeEdit;            // shows HH:mm:ss
//     QString bound = from->text() + " " + at->text();
#pragma once

#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <optional>

namespace kit {

// Every field below refuses what it cannot take without losing a sign of it:
// a refused key or paste leaves the field as it was, rings the bell and shows
// a short hint beside the field (showHint), so a cashier notices before
// confirming. A paste is refused whole, never cut.
//
// A numeric field. It takes digits and at most one decimal point with two
// decimals ("0.00" and "0.0" patterns) or digits only ("0;(0)"), typed or
// pasted; any other key is refused with a hint and a paste holding anything
// else is refused whole, so an exponent ("1e5"), a sign, a thousands separator or a
// full-width digit never gets in. When the field is left, the text is shown
// in the field's pattern without changing the amount ("12" becomes "12.00").
// Upper bounds are checked where the amount is read (store::parseAmount).
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    // pattern: "0.00", "0.0" or "0;(0)".
    explicit MoneyEdit(const QString& pattern = QStringLiteral("0.00"), QWidget* parent = nullptr);

    QString pattern() const { return pattern_; }
    // Whether the field takes a decimal point. By default the "0;(0)" pattern
    // takes whole numbers only (a count); a money field shown in whole
    // numbers still takes up to two decimals when this is set.
    void setTakesDecimals(bool takes);
    bool takesDecimals() const { return decimals_; }
    // Shows `value` in the pattern. Use this rather than setText() for
    // negative values: setText() drops "-", "(" and ")" like typed text.
    void setValue(double value);
    // The value typed, or nothing when the text is empty or not a number.
    // "(5)" reads as -5 for the whole-number pattern.
    std::optional<double> value() const;
    // Shows the current text in the pattern (done on leaving the field).
    void reformat();
    // `value` in `pattern`, e.g. format(0, "0.00") == "0.00", format(-3, "0;(0)") == "(3)".
    static QString format(double value, const QString& pattern);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString pattern_;
    bool decimals_;
    QValidator* refused_;
};

// A field that takes only the digits 0-9, at most maxLength of them. Do not
// call setMaxLength() on it: QLineEdit would cut a paste at that length.
class DigitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DigitEdit(int maxLength, QWidget* parent = nullptr);
    // Takes only the digits first to last ('1', '9' for a number of copies).
    void setDigits(QChar first, QChar last);
};

// Bounds a plain text field to maxChars characters (what its column and the
// lists showing it hold). A key at the bound is refused with a hint; a paste
// that would go beyond it is refused whole, with a message naming the field
// and saying how long the paste was and how much room was left, instead of
// being cut. The field must not have a validator or maximum length of its own.
void limitText(QLineEdit* field, int maxChars, const QString& caption);

// Rings the bell and shows `text` for a few seconds in a small hint beside
// `field` (one hint per window, replaced by the next).
void showHint(QLineEdit* field, const QString& text);
// The text of the hint now shown in widget's window, or empty text.
QString shownHint(const QWidget* widget);

// A date picker showing yyyy-MM-dd, with a calendar popup.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    explicit DateEdit(const QDate& date, QWidget* parent = nullptr);
};

// A time picker showing HH:mm:ss.
class TimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);
    explicit TimeEdit(const QTime& time, QWidget* parent = nullptr);
};

}  // namespace kit
