// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/TrackList.h"
#include "plan/TextFile.h"

#include <QRegularExpression>

#include <optional>

namespace {

// Whole seconds and a fraction as microseconds (the digits past the sixth
// dropped).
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

// A number in front of a line's time, as lists copied from a page number
// their lines: "1. 19:20 Title", "1 00:26:15 Title", "01.[18:02] Title".
const QRegularExpression &leadingNumber()
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(?:[.)]\\s*|\\s+)(?=[\\[(]?[0-9])"));
    return form;
}

// A note after a line's time: "Title 4:26  (Incomplete)".
const QRegularExpression &trailingNote()
{
    static const QRegularExpression form(QStringLiteral("\\s+(\\([^()]*\\)|\\[[^\\[\\]]*\\])$"));
    return form;
}

// The time at the start of the line, or else at its end.
std::optional<TimeFound> timeAtEitherEnd(const QString &line)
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

// The time of a line: first or last, or first after a number, or last
// before a note (which stays in the title).
std::optional<TimeFound> timeOnLine(const QString &line)
{
    if (std::optional<TimeFound> found = timeAtEitherEnd(line))
        return found;
    if (const QRegularExpressionMatch number = leadingNumber().match(line); number.hasMatch()) {
        if (std::optional<TimeFound> found = timeAtEitherEnd(line.mid(number.capturedEnd()))) {
            if (line.mid(number.capturedEnd()).startsWith(found->text))
                return found;
        }
    }
    if (const QRegularExpressionMatch note = trailingNote().match(line); note.hasMatch()) {
        std::optional<TimeFound> found = timeAtEitherEnd(line.left(note.capturedStart()));
        if (found && line.left(note.capturedStart()).endsWith(found->text)) {
            found->title = (found->title + QLatin1Char(' ') + note.captured(1)).trimmed();
            return found;
        }
    }
    return std::nullopt;
}

// Why a line that holds no time where one is looked for is refused: what
// looks like a time on it and why that is none, or where a time goes.
QString noTimeProblem(const QString &line)
{
    static const QRegularExpression timeLike(QStringLiteral("[0-9]{1,4}(?::[0-9]{1,2}){1,2}(?:[.,][0-9]+)?"));
    const QString where = QStringLiteral("first (after a number, if any) or last (before a note in parentheses, "
                                         "if any)");
    const QRegularExpressionMatch m = timeLike.match(line);
    if (!m.hasMatch()) {
        return QStringLiteral("'%1' holds no time: each line needs one, [h:]mm:ss[.fff], %2").arg(line, where);
    }
    const QString text = m.captured(0);
    if (!listTime(text)) {
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("[.,]"))).first().split(u':');
        const QString why = parts.size() == 3 && parts[1].toInt() >= 60 ? QStringLiteral("minutes after hours must be below 60")
                            : parts.last().toInt() >= 60 || parts.last().size() != 2
                                ? QStringLiteral("its seconds must be two digits below 60")
                                : QStringLiteral("a time is [h:]mm:ss[.fff], with a dot before a fraction");
        return QStringLiteral("'%1': %2 is not a time: %3").arg(line, text, why);
    }
    return QStringLiteral("'%1': the time %2 stands inside the text; a line's time goes %3").arg(line, text, where);
}

// A title that starts with its own track number ("1. Title", "01) Title",
// "1 - Title") when that number is the line's place among the tracks: the
// number is left out.
QString withoutOwnNumber(const QString &title, int place)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]{1,3})\\s*(?:[.)]|[-\u2013:](?=\\s))\\s*(\\S.*)$"));
    const QRegularExpressionMatch m = numbered.match(title);
    if (m.hasMatch() && m.captured(1).toInt() == place)
        return m.captured(2);
    return title;
}

// Seconds as Audacity writes them: "12", "12.5", "12.500000",
// "43352.8240460000", and with a decimal comma where the desktop writes
// one ("43352,824046").
std::optional<qint64> labelTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:[.,]([0-9]{1,30}))?$"));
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

TrackListResult parseTrackList(const QByteArray &bytes, const QByteArray &encoding, TimesAre times)
{
    TrackListResult result;
    TrackList &list = result.list;
    const auto failed = [&result](const QString &problem) {
        result.list = {};
        result.problem = problem;
        return result;
    };

    const TextLines read = textLines(bytes, encoding, QStringLiteral("track list"));
    if (!read.problem.isEmpty())
        return failed(read.problem);
    result.looksLike = read.looksLike;
    const QStringList &lines = read.lines;
    // The kind of list is that of its first line with a time: the lines
    // above it are a header ("Tracklist:", "**Timestamps**"), skipped.
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size() && first < 0; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (isLabelLine(lines[i])) {
            list.labels = true;
            first = i;
        } else if (timeOnLine(line)) {
            first = i;
        } else {
            list.skippedLines << int(i + 1);
        }
    }
    if (first < 0) {
        if (!list.skippedLines.isEmpty()) {
            const int line = list.skippedLines.first();
            return failed(lineProblem(line, QStringLiteral("no line holds a time; the first: %1")
                                                .arg(noTimeProblem(lines[line - 1].trimmed()))));
        }
        return failed(QStringLiteral("the list holds no time"));
    }
    qint64 sum = 0; // read as lengths: where the next track starts
    for (qsizetype i = first; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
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
                                                                     "are start and end in seconds (12.5 or "
                                                                     "12,5) and a title, with tabs between")
                                                          .arg(line)));
            }
            if (*end < *start) {
                return failed(lineProblem(lineNumber, QStringLiteral("the label ends at %1 s, before it starts "
                                                                     "(%2 s)")
                                                          .arg(fields[1].trimmed(), fields[0].trimmed())));
            }
            track.start = *start;
            if (*end > *start)
                track.end = *end;
            track.timeText = fields[0].trimmed() + QLatin1Char('s');
            track.title = fields.mid(2).join(QLatin1Char('\t')).trimmed();
        } else {
            const std::optional<TimeFound> found = timeOnLine(line);
            if (!found)
                return failed(lineProblem(lineNumber, noTimeProblem(line)));
            track.start = found->start;
            track.timeText = found->text;
            track.title = withoutOwnNumber(found->title, int(list.tracks.size() + 1));
            if (times == TimesAre::Lengths) {
                if (found->start == 0)
                    return failed(lineProblem(lineNumber, QStringLiteral("%1 is no length: read as lengths, each "
                                                                         "track lasts more than 0")
                                                              .arg(found->text)));
                // Each runs to the next one's start, the last to the end
                // of the recording, as a list of starts does.
                track.start = sum;
                sum += found->start;
            }
        }
        if (!list.tracks.isEmpty() && track.start <= list.tracks.last().start) {
            const ListedTrack &before = list.tracks.last();
            // Times that fall from the second on, where the first is not
            // the start: lengths of tracks, as album notes give them.
            const bool lengths = !list.labels && list.tracks.first().start > 0;
            return failed(lineProblem(lineNumber, QStringLiteral("%1 does not come after %2 (line %3): the times "
                                                                 "must rise%4")
                                                      .arg(track.timeText, before.timeText)
                                                      .arg(before.line)
                                                      .arg(lengths ? QStringLiteral("; they look like the lengths "
                                                                                    "of the tracks, which "
                                                                                    "--list-lengths reads")
                                                                   : QString())));
        }
        list.tracks.append(track);
    }
    return result;
}

TrackListResult readTrackList(const QString &path, const QByteArray &encoding, TimesAre times)
{
    QByteArray bytes;
    const QString problem = readSmallTextFile(path, &bytes, QStringLiteral("track list"));
    if (problem.isEmpty())
        return parseTrackList(bytes, encoding, times);
    TrackListResult result;
    result.problem = problem;
    return result;
}

QString skippedLinesText(const TrackList &list)
{
    const QList<int> &lines = list.skippedLines;
    if (lines.isEmpty())
        return QString();
    if (lines.size() == 1)
        return QStringLiteral("line %1, above the first line with a time, was skipped").arg(lines.first());
    const bool run = lines.last() - lines.first() + 1 == lines.size();
    QString which;
    if (run) {
        which = QStringLiteral("%1 to %2").arg(lines.first()).arg(lines.last());
    } else {
        for (qsizetype i = 0; i < lines.size(); ++i)
            which += (i == 0 ? QString() : i + 1 == lines.size() ? QStringLiteral(" and ") : QStringLiteral(", "))
                     + QString::number(lines[i]);
    }
    return QStringLiteral("lines %1, above the first line with a time, were skipped").arg(which);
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
