// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Text to signed 32-bit integer, by the rules the program's stores and
// labels have always used: spaces before the number are skipped (other
// blanks such as tabs are not); then either a decimal number with an optional
// sign that fits the signed 32-bit range, or a hexadecimal number whose value
// fits in eight digits (leading zeros do not count) after "$", "x" or "0x"
// (any letter case, a sign may stand before the prefix), taken as a 32-bit
// pattern, so "$FFFFFFFF" is -1. The whole text must convert: empty text,
// or anything after the number, trailing spaces included, fails.
//
// Returns false (and leaves value alone) when the text does not convert.
bool tryStrToInt(const QString &text, qint32 &value);

// As tryStrToInt, but text that does not convert raises AppError
// "'<text>' is not a valid integer value".
qint32 strToInt(const QString &text);
