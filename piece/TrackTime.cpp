// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/TrackTime.h"

#include <QRegularExpression>

qint64 TrackTime::toSamples(long rate) const
{
    if (unit == Unit::Samples)
        return value;
    // Whole seconds and the rest apart: the longest place the parser takes
    // is below 3.7 * 10^15 us and an MPEG rate is below 10^5, so neither
    // product leaves 64 bits.
    constexpr qint64 kSecond = 1000000;
    return value / kSecond * rate + value % kSecond * rate / kSecond;
}

qint64 TrackTime::toSamples(long rate, qint64 length) const
{
    const qint64 samples = toSamples(rate);
    return fromEnd ? qMax<qint64>(0, length - samples) : samples;
}

QString TrackTime::text() const
{
    QString distance = unit == Unit::Samples ? QStringLiteral("%1 samples").arg(value)
                                             : QStringLiteral("%1 ms").arg(value / 1000);
    if (unit == Unit::Microseconds && value % 1000 != 0) {
        // A fraction of a millisecond, as given: "1000.5 ms".
        QString fraction = QStringLiteral("%1").arg(value % 1000, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        distance = QStringLiteral("%1.%2 ms").arg(value / 1000).arg(fraction);
    }
    if (!fromEnd)
        return distance;
    return value == 0 ? QStringLiteral("the end") : distance + QStringLiteral(" before the end");
}

std::optional<TrackTime> parsePlace(const QString &text)
{
    if (text == u"end")
        return TrackTime{0, TrackTime::Unit::Microseconds, true};
    if (!text.startsWith(QLatin1String("end-")))
        return parseTrackTime(text);
    std::optional<TrackTime> place = parseTrackTime(text.mid(4));
    if (place)
        place->fromEnd = true;
    return place;
}

TrackRange TrackRange::inSamples(long rate, qint64 length) const
{
    const qint64 start = from.toSamples(rate, length);
    const qint64 end = toIsLength ? start + to.toSamples(rate) : to.toSamples(rate, length);
    return TrackRange{{start, TrackTime::Unit::Samples, false}, {end, TrackTime::Unit::Samples, false}, false};
}

std::optional<TrackTime> parseTrackTime(const QString &text)
{
    // Digit counts are bounded so that no place can overflow the arithmetic
    // that puts it in a file (below 10^16 us); a fraction may be of any
    // length, as ffmpeg takes it, and what lies below a microsecond is
    // dropped. \z, not $: a $ also matches before a line break that ends the
    // text.
    static const QRegularExpression milliseconds(QStringLiteral("^([0-9]{1,12})\\z"));
    static const QRegularExpression withUnit(QStringLiteral("^([0-9]{1,15})(?:\\.([0-9]+))?(s|ms|us)\\z"));
    static const QRegularExpression samples(QStringLiteral("^([0-9]{1,15})smp\\z"));
    static const QRegularExpression clock(
        QStringLiteral("^(?:([0-9]{1,6}):)?([0-9]{1,6}):([0-9]{2})(?:\\.([0-9]+))?\\z"));

    // The fraction of a unit of `scale` microseconds: ".5" of a second is
    // 500000 us.
    const auto fractionOf = [](const QRegularExpressionMatch &m, int group, qint64 scale) -> qint64 {
        if (!m.hasCaptured(group))
            return 0;
        qint64 micro = 0;
        qint64 step = scale;
        for (const QChar digit : m.capturedView(group)) {
            step /= 10;
            if (step == 0)
                break;
            micro += step * digit.digitValue();
        }
        return micro;
    };
    constexpr qint64 kSecond = 1000000;
    if (const QRegularExpressionMatch m = milliseconds.match(text); m.hasMatch())
        return TrackTime{m.captured(1).toLongLong() * 1000, TrackTime::Unit::Microseconds};
    if (const QRegularExpressionMatch m = withUnit.match(text); m.hasMatch()) {
        const QStringView unit = m.capturedView(3);
        const qint64 scale = unit == u"s" ? kSecond : unit == u"ms" ? 1000 : 1;
        const qint64 whole = m.captured(1).toLongLong();
        // Seconds of 9 digits, milliseconds of 12, microseconds of 15.
        if (whole >= (unit == u"s" ? 1000000000LL : unit == u"ms" ? 1000000000000LL : 1000000000000000LL))
            return std::nullopt;
        return TrackTime{whole * scale + fractionOf(m, 2, scale), TrackTime::Unit::Microseconds};
    }
    if (const QRegularExpressionMatch m = samples.match(text); m.hasMatch())
        return TrackTime{m.captured(1).toLongLong(), TrackTime::Unit::Samples};
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hasHours = m.hasCaptured(1);
    const qint64 hours = hasHours ? m.captured(1).toLongLong() : 0;
    const qint64 minutes = m.captured(2).toLongLong();
    const qint64 clockSeconds = m.captured(3).toLongLong();
    if (clockSeconds >= 60 || (hasHours && (minutes >= 60 || m.captured(2).size() > 2)))
        return std::nullopt;
    return TrackTime{((hours * 60 + minutes) * 60 + clockSeconds) * kSecond + fractionOf(m, 4, kSecond),
                     TrackTime::Unit::Microseconds};
}

std::optional<TrackRange> parseTrackRange(const QString &text, bool *empty)
{
    if (empty)
        *empty = false;
    TrackRange range;
    // A place holds no dash but the one after "end", so the first other
    // one divides the two; without one, a "+" divides FROM and LENGTH.
    const qsizetype dash = text.indexOf(QLatin1Char('-'), text.startsWith(QLatin1String("end-")) ? 4 : 0);
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (dash >= 0 && plus < 0) {
        const std::optional<TrackTime> from = parsePlace(text.left(dash));
        const std::optional<TrackTime> to = parsePlace(text.mid(dash + 1));
        if (!from || !to)
            return std::nullopt;
        range = TrackRange{*from, *to, false};
        // Places of one unit counted from one side are compared now.
        if (from->unit == to->unit && from->fromEnd == to->fromEnd
            && (from->fromEnd ? from->value <= to->value : from->value >= to->value)) {
            if (empty)
                *empty = true;
            return std::nullopt;
        }
        return range;
    }
    if (plus < 0)
        return std::nullopt;
    const std::optional<TrackTime> from = parsePlace(text.left(plus));
    const std::optional<TrackTime> length = parseTrackTime(text.mid(plus + 1));
    if (!from || !length)
        return std::nullopt;
    if (length->value == 0) {
        if (empty)
            *empty = true;
        return std::nullopt;
    }
    if (!from->fromEnd && from->unit == length->unit)
        return TrackRange{*from, {from->value + length->value, from->unit, false}, false};
    return TrackRange{*from, *length, true};
}

QString backwardsRangeText(const TrackTime &from, const TrackTime &to, long rate)
{
    return QStringLiteral("%1 comes before %2 at %3 Hz, so the range is empty: TO must be later than FROM")
        .arg(to.text(), from.text())
        .arg(rate);
}
