// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/TrackTime.h"

#include <QRegularExpression>

qint64 TrackTime::toSamples(long rate) const
{
    if (unit == Unit::Samples)
        return value;
    // The longest place the parser takes is 999999:59:59.999 (below
    // 3.7 * 10^12 ms) and an MPEG rate is below 10^5: the product stays below
    // 3.7 * 10^17, far inside 64 bits.
    return value * rate / 1000;
}

qint64 TrackTime::toSamples(long rate, qint64 length) const
{
    const qint64 samples = toSamples(rate);
    return fromEnd ? qMax<qint64>(0, length - samples) : samples;
}

QString TrackTime::text() const
{
    const QString distance =
        unit == Unit::Samples ? QStringLiteral("%1 samples").arg(value) : QStringLiteral("%1 ms").arg(value);
    if (!fromEnd)
        return distance;
    return value == 0 ? QStringLiteral("the end") : distance + QStringLiteral(" before the end");
}

std::optional<TrackTime> parsePlace(const QString &text)
{
    if (text == u"end")
        return TrackTime{0, TrackTime::Unit::Milliseconds, true};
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
    // that puts it in a file. \z, not $: a $ also matches before a line
    // break that ends the text.
    static const QRegularExpression milliseconds(QStringLiteral("^([0-9]{1,12})(?:ms)?\\z"));
    static const QRegularExpression seconds(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,3}))?s\\z"));
    static const QRegularExpression samples(QStringLiteral("^([0-9]{1,15})smp\\z"));
    static const QRegularExpression clock(
        QStringLiteral("^(?:([0-9]{1,6}):)?([0-9]{1,6}):([0-9]{2})(?:\\.([0-9]{1,3}))?\\z"));

    // ".5" is half a second: a fraction is padded to milliseconds.
    const auto fractionOf = [](const QRegularExpressionMatch &m, int group) {
        return m.hasCaptured(group) ? m.captured(group).leftJustified(3, QLatin1Char('0')).toLongLong() : 0;
    };
    if (const QRegularExpressionMatch m = milliseconds.match(text); m.hasMatch())
        return TrackTime{m.captured(1).toLongLong(), TrackTime::Unit::Milliseconds};
    if (const QRegularExpressionMatch m = seconds.match(text); m.hasMatch())
        return TrackTime{m.captured(1).toLongLong() * 1000 + fractionOf(m, 2), TrackTime::Unit::Milliseconds};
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
    return TrackTime{((hours * 60 + minutes) * 60 + clockSeconds) * 1000 + fractionOf(m, 4),
                     TrackTime::Unit::Milliseconds};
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
