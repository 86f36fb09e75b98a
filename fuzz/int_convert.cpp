// SPDX-License-Identifier: GPL-3.0-or-later
// The text-to-integer conversion reads the numbers of the profile files and
// of the labels. Each input is UTF-16 text (two bytes a code unit, so every
// code, lone surrogates included, can occur); the conversion must agree
// with a plain reference written from its documented rules, on the result
// and on whether the text converts at all.

#include "fuzz/Check.h"
#include "settings/IntConvert.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace {

// Spaces, a sign, then decimal digits whose value fits in a signed 32-bit
// integer; or, after "$", "x" or "0x" (any case), hexadecimal digits whose
// value, leading zeros left out, fits in eight digits, taken as a 32-bit
// pattern and negated by a sign. Nothing may follow.
std::optional<qint32> reference(const std::u16string &text)
{
    size_t i = text.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-')
        negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    const std::u16string digits = text.substr(i);
    if (digits.empty())
        return std::nullopt;
    std::u16string significant = digits.substr(std::min(digits.find_first_not_of(u'0'), digits.size()));
    long long value = 0;
    for (const char16_t c : digits) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
    }
    if (significant.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    for (const char16_t c : significant)
        value = value * base + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    if (base == 16) {
        const uint32_t pattern = negative ? uint32_t(0) - uint32_t(value) : uint32_t(value);
        return qint32(pattern);
    }
    if (negative)
        value = -value;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return qint32(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    // The code units as they are: QString::fromStdU16String would take a
    // leading U+FEFF or U+FFFE for a byte-order mark and swap what follows,
    // which is not the text the reference reads.
    const QString text(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));

    qint32 value = 12345;
    const bool converted = tryStrToInt(text, value);
    const std::optional<qint32> expected = reference(units);
    FUZZ_CHECK(converted == expected.has_value());
    FUZZ_CHECK(converted ? value == *expected : value == 12345);
    return 0;
}
