#pragma once
// The scrambled form of the dealer's contact lines: each GBK byte of the text
// XORed with a fixed eight-byte key and written as two upper-case hex digits.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store {

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

// Scramble("abc") is six hex digits.
QString scramble(const QString &plain);
// The stored text is trimmed first; a trailing odd character is ignored; a
// text that is not hex pairs throws ConversionError.
QString unscramble(const QString &scrambled);

class Store;
// The dealer's four contact lines of the system-parameter row as both main
// screens show them: "公司地址：" + the unscrambled address, then 联系电话,
// 电子邮件 and 联系人 alike. A column that is not in scrambled form shows its
// caption alone, so one bad value never keeps a program from starting.
QStringList contactLines(Store &store);

} // namespace store
