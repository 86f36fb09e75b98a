#pragma once

#include <QString>
#include <QtGlobal>

// Text to signed 32-bit integer, by the rules the program's stores and
// labels have always used: blanks before the number are skipped; then either
// a decimal number with an optional sign that fits the signed 32-bit range,
// or a hexadecimal number of up to eight digits after "$", "x" or "0x" (any
// letter case, a sign may stand before the prefix), taken as a 32-bit
// pattern. The whole text must convert.
//
// Returns false (and leaves value alone) when the text does not convert.
bool tryStrToInt(const QString &text, qint32 &value);

// As tryStrToInt, but text that does not convert raises AppError
// "'<text>' is not a valid integer value".
qint32 strToInt(const QString &text);
