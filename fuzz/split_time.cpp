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
#include <tuple>
#include <vector>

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

// A fraction of any number of digits after a "." at text[at], in units of
// `scale` microseconds: its digits below a microsecond left out. 0 when
// there is no ".".
std::optional<qint64> fractionAt(const QString &text, qsizetype &at, qint64 scale)
{
    if (at >= text.size() || text[at] != u'.')
        return 0;
    ++at;
    qint64 value = 0;
    int count = 0;
    for (qint64 step = scale / 10; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++count, step /= 10)
        value += step * (text[at].unicode() - u'0');
    if (count == 0)
        return std::nullopt;
    return value;
}

// Whether text from `at` on is exactly `suffix`.
bool endsWith(const QString &text, qsizetype at, const char16_t *suffix)
{
    return QStringView(text).sliced(at) == QStringView(suffix);
}

// In microseconds: whole milliseconds of 1 to 12 digits, bare; seconds,
// milliseconds or microseconds of 1 to 15 digits below 10^9, 10^12 and
// 10^15, with an optional fraction of any length and "s", "ms" or "us";
// samples of 1 to 15 digits with "smp" (told apart by a negative value); or
// [h:]mm:ss[.fff...]: hours of 1 to 6 digits, minutes of 1 to 6 digits (at
// most 2, below 60, after hours), seconds of exactly 2 digits below 60, a
// fraction of any length.
std::optional<qint64> reference(const QString &text)
{
    constexpr qint64 kSecond = 1000000;
    qsizetype at = 0;
    if (const std::optional<qint64> ms = digits(text, at, 1, 12); ms && at == text.size())
        return *ms * 1000;
    at = 0;
    if (const std::optional<qint64> whole = digits(text, at, 1, 15); whole) {
        const qsizetype unitAt = [&] {
            qsizetype end = at;
            if (end < text.size() && text[end] == u'.') {
                ++end;
                while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
                    ++end;
            }
            return end;
        }();
        for (const auto &[suffix, scale, below] : {std::tuple{u"s", kSecond, 1000000000LL},
                                                    std::tuple{u"ms", qint64(1000), 1000000000000LL},
                                                    std::tuple{u"us", qint64(1), 1000000000000000LL}}) {
            if (!endsWith(text, unitAt, suffix) || *whole >= below)
                continue;
            qsizetype fractionStart = at;
            const std::optional<qint64> fraction = fractionAt(text, fractionStart, scale);
            if (fraction && fractionStart == unitAt)
                return *whole * scale + *fraction;
        }
    }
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
    const std::optional<qint64> fraction = fractionAt(text, at, kSecond);
    if (!fraction || at != text.size() || parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const auto [seconds, secondDigits] = parts.back();
    const auto [minutes, minuteDigits] = parts[parts.size() - 2];
    const qint64 hours = parts.size() == 3 ? parts[0].first : 0;
    if (secondDigits != 2 || seconds >= 60)
        return std::nullopt;
    if (parts.size() == 3 && (minuteDigits > 2 || minutes >= 60))
        return std::nullopt;
    return ((hours * 60 + minutes) * 60 + seconds) * kSecond + *fraction;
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
