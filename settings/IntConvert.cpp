// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IntConvert.h"

#include "base/AppError.h"

#include <optional>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// All arithmetic is done on unsigned 32-bit values, so a hexadecimal pattern
// such as $FFFFFFFF and the negation of -2147483648 wrap instead of
// overflowing a signed type.
std::optional<qint32> convert(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();

    // Only spaces are skipped: a tab or line break before the number is as
    // wrong as one after it.
    while (i < n && text.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }

    if (i >= n)
        return std::nullopt; // empty, or only a sign or prefix

    quint32 magnitude = 0;
    if (hex) {
        // Leading zeros are harmless; what counts is that the pattern fits
        // in eight hexadecimal digits.
        for (; i < n; ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0 || magnitude > 0x0FFFFFFFu)
                return std::nullopt;
            magnitude = (magnitude << 4) | quint32(d);
        }
        const quint32 pattern = negative ? 0u - magnitude : magnitude;
        return qint32(pattern); // two's-complement reinterpretation (C++20)
    }

    // Decimal: the magnitude may reach 2147483648 only for a negative number.
    const quint32 limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const quint32 d = u - u'0';
        if (magnitude > (limit - d) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    return qint32(negative ? 0u - magnitude : magnitude);
}

} // namespace

bool tryStrToInt(const QString &text, qint32 &value)
{
    const std::optional<qint32> result = convert(text);
    if (!result)
        return false;
    value = *result;
    return true;
}

qint32 strToInt(const QString &text)
{
    const std::optional<qint32> result = convert(text);
    if (!result)
        throw AppError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    return *result;
}
