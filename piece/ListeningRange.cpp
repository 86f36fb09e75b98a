// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/ListeningRange.h"

#include <cmath>
#include <limits>

std::optional<qint32> wholePercent(qint32 position, qint32 length)
{
    if (length == 0)
        return std::nullopt;
    const long double quotient = static_cast<long double>(position) / static_cast<long double>(length);
    const long double percent = quotient * 100.0L;
    // nearbyintl rounds in the current mode; the program never changes it
    // from the default, which sends an exact half to the even neighbour.
    const long double rounded = std::nearbyintl(percent);
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

std::optional<qint64> percentToByte(qint32 percent, qint64 size)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(static_cast<qint64>(percent), size, &product))
        return std::nullopt;
    // Floor division, so that the remainder lies in 0..99 for negative
    // products as well.
    qint64 quotient = product / 100;
    qint64 remainder = product % 100;
    if (remainder < 0) {
        quotient -= 1;
        remainder += 100;
    }
    if (remainder > 50 || (remainder == 50 && quotient % 2 != 0))
        quotient += 1;
    return quotient;
}
