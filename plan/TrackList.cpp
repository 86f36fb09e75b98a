// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/TrackList.h"

#include "plan/CueSheet.h"

#include <QRegularExpression>

#include <optional>

namespace {

QString lineProblem(int line, const QString &text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

// Whole seconds and a fraction of up to nine digits as microseconds (the
// digits past the sixth dropped).
qint64 microseconds(qint64 seconds, const QString &fraction)
{
    return seconds * kMicrosecondsPerSecond + fraction.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
}

// [h:]mm:ss[.f...]: hours of up to three digits, minutes below 60 with
// hours (any count of up to four digits without), seconds two digits below
// 60, a fraction of up to six digits.
std::optional<qint64> listTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:([0-9]{1,3}):([0-9]{1,2})|([0-9]{1,4})):([0-9]{2})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hours = m.capturedLength(1) > 0;
    const qint64 minutes = hours ? m.captured(2).toLongLong() : m.captured(3).toLongLong();
    const qint64 seconds = m.captured(4).toLongLong();
    if (seconds >= 60 || (hours && minutes >= 60))
        return std::nullopt;
    return microseconds((hours ? m.captured(1).toLongLong() * 60 : 0) * 60 + minutes * 60 + seconds, m.captured(5));
}

// The characters that stand between a time and its title.
bool isSeparator(QChar c)
{
    return c == u'-' || c == u'\u2013' || c == u'\u2014' || c == u':' || c == u'|';
}

// A title with the blanks around it and one separator at the side that
// faced the time left out.
QString titleAfter(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && isSeparator(text.front()))
        text = text.mid(1).trimmed();
    return text;
}

QString titleBefore(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && isSeparator(text.back()))
        text = text.chopped(1).trimmed();
    return text;
}

// A time as a list line writes it, and what it stands in: "12:30",
// "[12:30]" or "(12:30)".
struct TimeFound
{
    qint64 start = 0;
    QString text;
    QString title;
};

// The time at the start of the line, or else at its end.
std::optional<TimeFound> timeOnLine(const QString &line)
{
    // A time is digits and colons with a fraction; whatever stands around
    // it must be a bracket pair, a blank or a separator.
    static const QRegularExpression first(QStringLiteral("^([\\[(]?)([0-9][0-9:.]*)([\\])]?)(?=$|\\s|[-:|\u2013\u2014])"));
    static const QRegularExpression last(QStringLiteral("(?:^|(?<=\\s|[-:|\u2013\u2014]))([\\[(]?)([0-9][0-9:.]*)([\\])]?)$"));
    const auto paired = [](const QRegularExpressionMatch &m) {
        const QString open = m.captured(1);
        const QString close = m.captured(3);
        return (open.isEmpty() && close.isEmpty()) || (open == u"[" && close == u"]")
               || (open == u"(" && close == u")");
    };
    QRegularExpressionMatch m = first.match(line);
    if (m.hasMatch() && paired(m)) {
        // A time first may be followed by ":" as a separator ("3:15: Title"),
        // which the digits took.
        QString digits = m.captured(2);
        QString after = line.mid(m.capturedEnd());
        if (m.captured(3).isEmpty() && digits.endsWith(QLatin1Char(':'))) {
            digits.chop(1);
            after.prepend(QLatin1Char(':'));
        }
        if (const std::optional<qint64> at = listTime(digits))
            return TimeFound{*at, m.captured(1) + digits + m.captured(3), titleAfter(after)};
    }
    m = last.match(line);
    if (m.hasMatch() && paired(m)) {
        if (const std::optional<qint64> at = listTime(m.captured(2)))
            return TimeFound{*at, m.captured(0), titleBefore(line.left(m.capturedStart()))};
    }
    return std::nullopt;
}

// Seconds as Audacity writes them: "12", "12.5", "12.500000".
std::optional<qint64> labelTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]{1,9}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return microseconds(m.captured(1).toLongLong(), m.captured(2));
}

// A label line: start, end, and the title after a second tab (Audacity
// leaves the tab out of a label without a title in some versions).
bool isLabelLine(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    return fields.size() >= 2 && labelTime(fields[0].trimmed()) && labelTime(fields[1].trimmed());
}

} // namespace

TrackListResult parseTrackList(const QByteArray &bytes, const QByteArray &encoding)
{
    TrackListResult result;
    TrackList &list = result.list;
    const auto failed = [&result](const QString &problem) {
        result.list = {};
        result.problem = problem;
        return result;
    };

    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0'))
        return failed(QStringLiteral("this is not a track list: it holds binary data"));

    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QString text = cueSheetText(bytes, encoding);
    const QStringList lines = text.split(lineEnd);
    if (!utf16 && !bytes.startsWith("\xEF\xBB\xBF") && !isTextEncoding(encoding) && text != QString::fromUtf8(bytes))
        result.looksLike = likelyEncoding(bytes);
    bool decided = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!decided) {
            list.labels = isLabelLine(lines[i]);
            decided = true;
        }
        ListedTrack track;
        track.line = lineNumber;
        if (list.labels) {
            // Audacity's second line of a label with a frequency range.
            if (line.startsWith(QLatin1Char('\\')))
                continue;
            const QStringList fields = lines[i].split(QLatin1Char('\t'));
            const std::optional<qint64> start = fields.size() >= 2 ? labelTime(fields[0].trimmed()) : std::nullopt;
            const std::optional<qint64> end = fields.size() >= 2 ? labelTime(fields[1].trimmed()) : std::nullopt;
            if (!start || !end) {
                return failed(lineProblem(lineNumber, QStringLiteral("'%1' is not a label: a label file's lines "
                                                                     "are start and end in seconds and a title, "
                                                                     "with tabs between")
                                                          .arg(line)));
            }
            if (*end < *start) {
                return failed(lineProblem(lineNumber, QStringLiteral("the label ends at %1 s, before it starts "
                                                                     "(%2 s)")
                                                          .arg(fields[1].trimmed(), fields[0].trimmed())));
            }
            track.start = *start;
            track.timeText = fields[0].trimmed() + QLatin1Char('s');
            track.title = fields.mid(2).join(QLatin1Char('\t')).trimmed();
        } else {
            const std::optional<TimeFound> found = timeOnLine(line);
            if (!found) {
                return failed(lineProblem(lineNumber, QStringLiteral("'%1' holds no time: each line needs one, "
                                                                     "[h:]mm:ss, before or after its title")
                                                          .arg(line)));
            }
            track.start = found->start;
            track.timeText = found->text;
            track.title = found->title;
        }
        if (!list.tracks.isEmpty() && track.start <= list.tracks.last().start) {
            const ListedTrack &before = list.tracks.last();
            return failed(lineProblem(lineNumber, QStringLiteral("%1 does not come after %2 (line %3): the times "
                                                                 "must rise")
                                                      .arg(track.timeText, before.timeText)
                                                      .arg(before.line)));
        }
        list.tracks.append(track);
    }
    if (list.tracks.isEmpty())
        return failed(QStringLiteral("the list holds no time"));
    return result;
}

TrackListResult readTrackList(const QString &path, const QByteArray &encoding)
{
    QByteArray bytes;
    const QString problem = readSmallTextFile(path, &bytes);
    if (problem.isEmpty())
        return parseTrackList(bytes, encoding);
    TrackListResult result;
    result.problem = problem == u"it is larger than 1 MiB" ? QStringLiteral("this is not a track list: ") + problem
                                                           : problem;
    return result;
}

QString trackListTimeText(qint64 microseconds)
{
    const qint64 seconds = microseconds / kMicrosecondsPerSecond;
    QString text = seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                                         .arg(seconds / 3600)
                                         .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                         .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                   : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    qint64 fraction = microseconds % kMicrosecondsPerSecond;
    if (fraction == 0)
        return text;
    QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return text + QLatin1Char('.') + digits;
}
