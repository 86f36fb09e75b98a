#include "piece/TrackTime.h"

#include <QRegularExpression>

qint64 TrackTime::toSamples(long rate) const
{
    if (unit == Unit::Samples)
        return value;
    // value is below 10^12 and rate below 10^5: the product fits.
    return value * rate / 1000;
}

QString TrackTime::text() const
{
    return unit == Unit::Samples ? QStringLiteral("%1 samples").arg(value) : QStringLiteral("%1 ms").arg(value);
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
    // A place holds no dash, so the first one divides the two.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const std::optional<TrackTime> from = parseTrackTime(text.left(dash));
    const std::optional<TrackTime> to = parseTrackTime(text.mid(dash + 1));
    if (!from || !to)
        return std::nullopt;
    if (from->unit == to->unit && from->value >= to->value) {
        if (empty)
            *empty = true;
        return std::nullopt;
    }
    return TrackRange{*from, *to};
}

QString backwardsRangeText(const TrackTime &from, const TrackTime &to, long rate)
{
    return QStringLiteral("%1 comes before %2 at %3 Hz, so the range is empty: TO must be later than FROM")
        .arg(to.text(), from.text())
        .arg(rate);
}
