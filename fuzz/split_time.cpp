// SPDX-License-Identifier: GPL-3.0-or-later
// The places of --split-time, --split-at and --split-every come from the
// command line. Each input is a
// time as text (UTF-8); the parser must agree with a plain reference
// written from its documented forms, on the value and on whether the text
// is a time at all.

#include "piece/TrackTime.h"
#include "fuzz/Check.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace {

// A run of 1 to `most` ASCII digits at text[at], and where it ends.
std::optional<qint64> digits(const QString &text, qsizetype &at, int least, int most)
{
    qint64 value = 0;
    int count = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && count < most) {
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
        ++count;
    }
    if (count < least || (at < text.size() && text[at] >= u'0' && text[at] <= u'9'))
        return std::nullopt;
    return value;
}

// A fraction of 1 to 3 digits after a "." at text[at], padded to
// milliseconds; 0 when there is no ".".
std::optional<qint64> fractionAt(const QString &text, qsizetype &at)
{
    if (at >= text.size() || text[at] != u'.')
        return 0;
    ++at;
    const qsizetype start = at;
    const std::optional<qint64> value = digits(text, at, 1, 3);
    if (!value)
        return std::nullopt;
    return *value * (at - start == 1 ? 100 : at - start == 2 ? 10 : 1);
}

// Whether text from `at` on is exactly `suffix`.
bool endsWith(const QString &text, qsizetype at, const char16_t *suffix)
{
    return QStringView(text).sliced(at) == QStringView(suffix);
}

// Whole milliseconds of 1 to 12 digits, bare or with "ms"; seconds of 1 to
// 9 digits with an optional fraction and "s"; samples of 1 to 15 digits
// with "smp"; or [h:]mm:ss[.fff]: hours of 1 to 6 digits, minutes of 1 to
// 6 digits (at most 2, below 60, after hours), seconds of exactly 2 digits
// below 60, a fraction of 1 to 3 digits that is padded to milliseconds.
std::optional<qint64> reference(const QString &text)
{
    qsizetype at = 0;
    if (const std::optional<qint64> ms = digits(text, at, 1, 12); ms && (at == text.size() || endsWith(text, at, u"ms")))
        return ms;
    at = 0;
    if (const std::optional<qint64> seconds = digits(text, at, 1, 9); seconds) {
        if (const std::optional<qint64> fraction = fractionAt(text, at); fraction && endsWith(text, at, u"s"))
            return *seconds * 1000 + *fraction;
    }
    // Samples, told apart by a negative value.
    at = 0;
    if (const std::optional<qint64> count = digits(text, at, 1, 15); count && endsWith(text, at, u"smp"))
        return -1 - *count;

    // The parts divided by ":", then the fraction.
    std::vector<std::pair<qint64, qsizetype>> parts; // value, digit count
    at = 0;
    for (;;) {
        const qsizetype start = at;
        const std::optional<qint64> part = digits(text, at, 1, 6);
        if (!part)
            return std::nullopt;
        parts.emplace_back(*part, at - start);
        if (at < text.size() && text[at] == u':') {
            ++at;
            continue;
        }
        break;
    }
    const std::optional<qint64> fraction = fractionAt(text, at);
    if (!fraction || at != text.size() || parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const auto [seconds, secondDigits] = parts.back();
    const auto [minutes, minuteDigits] = parts[parts.size() - 2];
    const qint64 hours = parts.size() == 3 ? parts[0].first : 0;
    if (secondDigits != 2 || seconds >= 60)
        return std::nullopt;
    if (parts.size() == 3 && (minuteDigits > 2 || minutes >= 60))
        return std::nullopt;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + *fraction;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TrackTime> place = parseTrackTime(text);
    std::optional<qint64> parsed;
    if (place)
        parsed = place->unit == TrackTime::Unit::Samples ? -1 - place->value : place->value;
    const std::optional<qint64> expected = reference(text);
    if (parsed != expected) {
        std::fprintf(stderr, "\"%s\": parsed %lld, expected %lld\n", qPrintable(text),
                     parsed ? static_cast<long long>(*parsed) : -1LL,
                     expected ? static_cast<long long>(*expected) : -1LL);
        FUZZ_CHECK(parsed == expected);
    }
    FUZZ_CHECK(!place || place->value >= 0);
    return 0;
}
