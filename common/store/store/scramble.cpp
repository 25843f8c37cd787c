/*
 * Converts between Qt strings and GBK bytes through iconv, and turns contact text to and from its
 * scrambled hex form. scramble encodes the text to GBK, XORs each byte with the key byte at its
 * position modulo eight, and writes two hex digits per byte; unscramble undoes these steps in
 * reverse order. contactLines reads the four contact columns of the system-parameter table and
 * unscrambles each one for display.
 */
#include "store/scramble.h"

#include "store/query.h"

#include "store/errors.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace store {

namespace {

// The key shared by both programs.
constexpr unsigned char key[8] = {0x5A, 0xC3, 0x17, 0x9E, 0x62, 0x0B, 0xD4, 0x38};

QByteArray convert(const QByteArray &in, const char *to, const char *from, char replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw ConversionError(QStringLiteral("系统不支持 %1 编码").arg(QLatin1String(to)));
    QByteArray out;
    char buf[256];
    char *src = const_cast<char *>(in.constData());
    size_t left = size_t(in.size());
    while (left > 0) {
        char *dst = buf;
        size_t room = sizeof buf;
        // iconv moves src, left, dst and room forward by itself. The bytes it wrote into buf are
        // appended before the error is checked. E2BIG only means buf is full, so the loop goes
        // round again with an empty buf.
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, int(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // A character the target cannot hold: write a stand-in and skip one
            // input unit (a UTF-8 sequence, or one GBK byte).
            out.append(replacement);
            size_t skip = 1;
            // For UTF-8 input the skip also takes the continuation bytes (10xxxxxx) after the lead
            // byte, so a three-byte character is dropped as a whole.
            if (qstrcmp(from, "UTF-8") == 0)
                while (skip < left && (uchar(src[skip]) & 0xC0) == 0x80)
                    ++skip;
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    return convert(text.toUtf8(), "GBK", "UTF-8", '?');
}

QString fromGbk(const QByteArray &bytes)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", "GBK", '?'));
}

QString scramble(const QString &plain)
{
    const QByteArray bytes = toGbk(plain);
    QString out;
    out.reserve(bytes.size() * 2);
    for (int i = 0; i < bytes.size(); ++i) {
        // The key position counts bytes, not characters, so a two-byte GBK character uses two
        // consecutive key bytes.
        const uchar b = uchar(bytes.at(i)) ^ key[i % 8];
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString unscramble(const QString &scrambled)
{
    const QString t = scrambled.trimmed();
    // Integer halving drops an odd final digit, so "ABC" yields one byte.
    const int n = int(t.size() / 2);
    QByteArray bytes;
    bytes.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString pair = t.mid(2 * i, 2);
        const bool hex = std::all_of(pair.begin(), pair.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        if (!hex)
            throw ConversionError(QStringLiteral("“%1”不是有效的十六进制数").arg(pair));
        // After the check above, base-16 toUInt reads both "AF" and "af" as 175.
        bytes.append(char(uchar(pair.toUInt(nullptr, 16)) ^ key[i % 8]));
    }
    return fromGbk(bytes);
}

QStringList contactLines(Store &store)
{
    static const char *const lines[][2] = {
        {"公司地址：", "公司地址"}, {"联系电话：", "联系电话"}, {"电子邮件：", "电子邮件"}, {"联系人：", "联系人"}};
    Query q(store, QStringLiteral("select 公司地址,联系电话,电子邮件,联系人 from 系统参数表"));
    q.exec();
    QStringList out;
    for (const auto &line : lines) {
        QString plain;
        try {
            plain = unscramble(q.text(QString::fromUtf8(line[1])));
        } catch (const ConversionError &) {
        }
        out << QString::fromUtf8(line[0]) + plain;
    }
    return out;
}

} // namespace store
