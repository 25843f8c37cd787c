#include "kit/fields.h"

#include "kit/messages.h"
#include "kit/numbers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The plain number forms a field takes: digits with at most one decimal
// point and two decimals (money), or digits only (counts). Nothing else is
// taken, typed or pasted: no sign, exponent, thousands separator or
// full-width digit, so the field never holds a text that some conversion
// could turn into a different amount.
const QRegularExpression& moneyForm()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*(\\.[0-9]{0,2})?$"));
    return re;
}

const QRegularExpression& countForm()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*$"));
    return re;
}

// Every field of the kit decides in one place what it takes: a change it
// refuses (a key, a paste, a drop, an input method's text) leaves the field as
// it was, and when the user made it the field says why in a hint beside it
// and the bell rings, so a refused key is never lost without a sign. Changes
// made by the program (setText) are never answered with a hint.
class FieldGuard : public QValidator {
public:
    explicit FieldGuard(QLineEdit* field) : QValidator(field), field_(field), accepted_(field->text())
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& t) {
            accepted_ = t;
            selected_ = int(field_->selectedText().size());
        });
        connect(field, &QLineEdit::selectionChanged, this,
                [this] { selected_ = int(field_->selectedText().size()); });
        field->installEventFilter(this);
    }

    State validate(QString& input, int& pos) const final
    {
        QString why;
        const State state = check(input, pos, typed(input), why);
        // Only what the user does gets a hint: not the program's setText(),
        // nor a new check of the text already there.
        if (state == Invalid && (user_ || menu_) && input != accepted_ && !why.isEmpty())
            refused(input, why);
        return state;
    }

    // The changes made while the field handles a key, an input method's
    // text, a drop or a mouse button (middle-button paste) are the user's,
    // and so is a paste from its context menu, which comes once the menu
    // has closed and given the focus back.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease:
            user_ = true;
            QTimer::singleShot(0, this, [this] { user_ = false; });
            break;
        case QEvent::ContextMenu:
            menu_ = true;
            break;
        case QEvent::FocusIn:
            if (menu_)
                QTimer::singleShot(0, this, [this] { menu_ = false; });
            break;
        default:
            break;
        }
        return false;
    }

protected:
    // Checks `input`; on Invalid sets `why` to the hint. `typed` is true for
    // a change of one character (a key), false for more (a paste).
    virtual State check(QString& input, int& pos, bool typed, QString& why) const = 0;
    // A paste was refused: besides the hint, the field may say more.
    virtual void pasteRefused(const QString&) const {}
    // Characters the change brings in, and room the field had for them.
    int inserted(const QString& input) const { return int(input.size()) - (int(accepted_.size()) - selected_); }
    int room(int maxChars) const { return maxChars - (int(accepted_.size()) - selected_); }
    bool typed(const QString& input) const { return inserted(input) <= 1; }
    QLineEdit* field() const { return field_; }

private:
    void refused(const QString& input, const QString& why) const
    {
        showHint(field_, why);
        if (!typed(input))
            pasteRefused(input);
    }

    QLineEdit* field_;
    QString accepted_;
    int selected_ = 0;
    bool user_ = false;
    bool menu_ = false;
};

class AmountText : public FieldGuard {
public:
    AmountText(bool whole, QLineEdit* field) : FieldGuard(field), whole_(whole) {}
    bool bypass = false;
    void setWhole(bool whole) { whole_ = whole; }  // set while the field shows a value of its own
    State check(QString& input, int& pos, bool typed, QString& why) const override
    {
        if (bypass)
            return Acceptable;
        // Spaces around a pasted number are dropped; any other character
        // refuses the whole change.
        const QString trimmed = input.trimmed();
        if (!(whole_ ? countForm() : moneyForm()).match(trimmed).hasMatch()) {
            why = reason(trimmed, typed);
            return Invalid;
        }
        if (trimmed.size() != input.size()) {
            const int lead = int(input.indexOf(trimmed.isEmpty() ? QString() : trimmed.left(1)));
            pos = std::clamp(pos - std::max(0, lead), 0, int(trimmed.size()));
            input = trimmed;
        }
        return Acceptable;
    }

private:
    QString reason(const QString& text, bool typed) const
    {
        if (!typed)
            return whole_ ? QStringLiteral("粘贴的内容不是整数，没有粘贴") : QStringLiteral("粘贴的内容不是金额，没有粘贴");
        if (whole_)
            return QStringLiteral("只能输入数字（整数）");
        static const QRegularExpression digitsAndPoints(QStringLiteral("^[0-9.]*$"));
        if (!digitsAndPoints.match(text).hasMatch())
            return QStringLiteral("只能输入数字和小数点");
        if (text.count(QLatin1Char('.')) > 1)
            return QStringLiteral("只能有一个小数点");
        return QStringLiteral("最多两位小数");
    }

    bool whole_;
};

}  // namespace

MoneyEdit::MoneyEdit(const QString& pattern, QWidget* parent) : QLineEdit(parent), pattern_(pattern)
{
    Q_ASSERT(pattern == QLatin1String("0.00") || pattern == QLatin1String("0.0")
             || pattern == QLatin1String("0;(0)"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    decimals_ = pattern != QLatin1String("0;(0)");
    refused_ = new AmountText(!decimals_, this);
    setValidator(refused_);
}

void MoneyEdit::setTakesDecimals(bool takes)
{
    decimals_ = takes;
    static_cast<AmountText*>(refused_)->setWhole(!takes);
}

QString MoneyEdit::format(double value, const QString& pattern)
{
    if (pattern == QLatin1String("0;(0)")) {
        const qint64 whole = qint64(std::llround(value));
        return whole < 0 ? QStringLiteral("(%1)").arg(-whole) : QString::number(whole);
    }
    const int decimals = pattern == QLatin1String("0.0") ? 1 : 2;
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

void MoneyEdit::setValue(double value)
{
    auto* refused = static_cast<AmountText*>(refused_);
    refused->bypass = true;
    setText(format(value, pattern_));
    refused->bypass = false;
}

std::optional<double> MoneyEdit::value() const
{
    QString t = text().trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    } else if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    if (t.isEmpty() || t == QLatin1String(".") || !moneyForm().match(t).hasMatch())
        return std::nullopt;
    const double d = t.toDouble();
    return negative ? -d : d;
}

void MoneyEdit::reformat()
{
    // Only the written form changes, never the amount: leading zeros go, and
    // the decimals are filled up to the pattern ("12" becomes "12.00", ".5"
    // becomes "0.50"). More decimals than the pattern shows ("12.25" in a
    // one-decimal field) stay as typed. The text is never sent through a
    // floating-point conversion.
    const QString t = text().trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || !(decimals_ ? moneyForm() : countForm()).match(t).hasMatch())
        return;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString digits = dot < 0 ? t : t.left(dot);
    QString decimals = dot < 0 ? QString() : t.mid(dot + 1);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    QString shown = digits;
    if (pattern_ == QLatin1String("0;(0)")) {
        if (!decimals.isEmpty())
            shown += QLatin1Char('.') + decimals;
    } else {
        const int wanted = pattern_ == QLatin1String("0.0") ? 1 : 2;
        while (decimals.size() < wanted)
            decimals += QLatin1Char('0');
        shown += QLatin1Char('.') + decimals;
    }
    if (shown != text())
        setText(shown);
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    reformat();
    QLineEdit::focusOutEvent(event);
}

namespace {

class LengthLimit : public FieldGuard {
public:
    LengthLimit(QLineEdit* field, int maxChars, const QString& caption)
        : FieldGuard(field), max_(maxChars), caption_(caption)
    {
    }

    State check(QString& input, int&, bool typed, QString& why) const override
    {
        if (input.size() <= max_)
            return Acceptable;
        why = typed ? QStringLiteral("最多只能输入%1个字").arg(max_)
                    : QStringLiteral("要粘贴%1个字，只能再输入%2个字，没有粘贴").arg(inserted(input)).arg(room(max_));
        return Invalid;
    }

    // More than one character at once is a paste (or a drop): a message says
    // why nothing happened, naming the field.
    void pasteRefused(const QString& input) const override
    {
        const QString text = QStringLiteral("%1最多只能输入%2个字，要粘贴的内容有%3个字，只能再输入%4个字，没有粘贴。")
                                 .arg(caption_)
                                 .arg(max_)
                                 .arg(inserted(input))
                                 .arg(room(max_));
        QPointer<QLineEdit> f(field());
        QMetaObject::invokeMethod(
            field(), [f, text] { if (f) info(f, text); }, Qt::QueuedConnection);
    }

private:
    int max_;
    QString caption_;
};

// Digits only, at most maxLength of them, optionally only some digits.
class DigitText : public FieldGuard {
public:
    DigitText(QLineEdit* field, int maxLength) : FieldGuard(field), max_(maxLength) {}
    QString allowed = QStringLiteral("0123456789");

    State check(QString& input, int&, bool typed, QString& why) const override
    {
        const bool onlyAllowed = std::all_of(input.cbegin(), input.cend(), [this](QChar c) { return allowed.contains(c); });
        if (onlyAllowed && input.size() <= max_)
            return Acceptable;
        if (typed) {
            if (!onlyAllowed)
                why = allowed.size() == 10 ? QStringLiteral("只能输入数字")
                                           : QStringLiteral("只能输入%1到%2").arg(allowed.front()).arg(allowed.back());
            else
                why = max_ == 1 ? QStringLiteral("只能输入一位数字") : QStringLiteral("最多只能输入%1位数字").arg(max_);
        } else {
            why = !onlyAllowed ? QStringLiteral("粘贴的内容不全是数字，没有粘贴")
                               : QStringLiteral("要粘贴%1位数字，只能再输入%2位，没有粘贴").arg(inserted(input)).arg(room(max_));
        }
        return Invalid;
    }

private:
    int max_;
};

}  // namespace

void showHint(QLineEdit* field, const QString& text)
{
    QApplication::beep();
    QWidget* window = field->window();
    auto* hint = window->findChild<QLabel*>(QStringLiteral("kitHint"), Qt::FindDirectChildrenOnly);
    if (!hint) {
        hint = new QLabel(window);
        hint->setObjectName(QStringLiteral("kitHint"));
        hint->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: #c00000; border: 1px solid #c00000;"
                                           " padding: 1px 4px; }"));
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* timer = new QTimer(hint);
        timer->setObjectName(QStringLiteral("kitHintTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, hint, &QLabel::hide);
    }
    hint->setText(text);
    hint->adjustSize();
    // Beside the field on the right, or below it when the window has no room
    // there.
    const QRect at(field->mapTo(window, QPoint(0, 0)), field->size());
    QPoint pos(at.right() + 4, at.top() + (at.height() - hint->height()) / 2);
    if (pos.x() + hint->width() > window->width())
        pos = QPoint(std::max(0, std::min(at.left(), window->width() - hint->width())), at.bottom() + 2);
    hint->move(pos);
    hint->show();
    hint->raise();
    hint->findChild<QTimer*>(QStringLiteral("kitHintTimer"))->start(4000);
}

QString shownHint(const QWidget* window)
{
    const auto* hint = window->window()->findChild<QLabel*>(QStringLiteral("kitHint"), Qt::FindDirectChildrenOnly);
    return hint && hint->isVisible() ? hint->text() : QString();
}

void limitText(QLineEdit* field, int maxChars, const QString& caption)
{
    field->setValidator(new LengthLimit(field, maxChars, caption));
}

DigitEdit::DigitEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    // The length is the validator's, not setMaxLength(): QLineEdit cuts a
    // paste at its maximum length, the validator refuses it whole.
    setValidator(new DigitText(this, maxLength));
}

void DigitEdit::setDigits(QChar first, QChar last)
{
    QString allowed;
    for (QChar c = first; c <= last; c = QChar(c.unicode() + 1))
        allowed += c;
    static_cast<DigitText*>(const_cast<QValidator*>(validator()))->allowed = allowed;
}

DateEdit::DateEdit(QWidget* parent) : DateEdit(QDate::currentDate(), parent) {}

DateEdit::DateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}

TimeEdit::TimeEdit(QWidget* parent) : TimeEdit(QTime::currentTime(), parent) {}

TimeEdit::TimeEdit(const QTime& time, QWidget* parent) : QTimeEdit(time, parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

}  // namespace kit
