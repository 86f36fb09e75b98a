// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

// Turning two marked play positions into a byte range of the source. A
// position becomes a whole percent of the track length, and a percent the
// same share of the file's bytes; the piece therefore starts and ends on
// whole percents of the file, not on the exact positions marked.

// position ÷ length × 100 as a whole percent: the quotient first, then the
// product with 100, both in long double (a 64-bit mantissa on x86-64), then
// rounded to the nearest whole number, an exact half going to the even one.
// Empty when length is 0 or the result does not fit in 32 bits.
std::optional<qint32> wholePercent(qint32 position, qint32 length);

// The byte at percent % of a file of size bytes: percent × size ÷ 100 to the
// nearest whole number, an exact half going to the even one. The product is
// exact (64-bit integers), so 0 % is byte 0 and 100 % the end of the file.
// Empty when the product does not fit in 64 bits.
std::optional<qint64> percentToByte(qint32 percent, qint64 size);
