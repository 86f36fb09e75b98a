// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/CueSheet.h"
#include "plan/TextFile.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <optional>


namespace {

// Reads a cue sheet into a title, a performer, a file name and a list of tracks, and writes such a
// sheet back to bytes. readCueSheet loads the bytes; parseCueSheet walks their lines once, cutting
// each into a command and a rest that valueOf, plainNumber and cueTime take apart. A line's
// meaning depends on those before it: titles and starts go to the last TRACK seen. The first line
// refused ends the walk with a problem text and an emptied sheet. Starts are counted in cue
// frames, 75 to the second.
constexpr qint64 kLargestSheet = 1 << 20;

// Commands a sheet may hold that say nothing about where its tracks lie or
// what they are called.
bool isPassedOver(const QString &command)
{
    static const QStringList known = {
        QStringLiteral("REM"),       QStringLiteral("CATALOG"),    QStringLiteral("CDTEXTFILE"),
        QStringLiteral("FLAGS"),     QStringLiteral("ISRC"),       QStringLiteral("PREGAP"),
        QStringLiteral("POSTGAP"),   QStringLiteral("SONGWRITER"), QStringLiteral("ARRANGER"),
        QStringLiteral("COMPOSER"),  QStringLiteral("MESSAGE"),    QStringLiteral("DISC_ID"),
        QStringLiteral("GENRE"),     QStringLiteral("TOC_INFO1"),  QStringLiteral("TOC_INFO2"),
        QStringLiteral("UPC_EAN"),   QStringLiteral("SIZE_INFO"),
    };
    // The comparison is exact, so the command must have been through commandWord first. PREGAP and
    // POSTGAP are accepted without moving a track's start.
    return known.contains(command);
}

// A line's value: a quoted text (from the first quote to the last, so a
// title may hold quotes of its own) and what follows it, or, unquoted, the
// first word or the whole rest.
struct Value
{
    QString text;
    QString after;
    // Set when the opening quote is also the last one; text and after then stay empty, so a caller
    // that wants its own message for this must test it first.
    bool unclosed = false;
};

Value valueOf(const QString &rest, bool wholeRest)
{
    Value value;
    if (rest.startsWith(QLatin1Char('"'))) {
        // For "a.mp3" MP3 the last quote stands at 6, so the text is the 5 characters from 1 on
        // and MP3 is what follows. A pair of quotes with nothing between them gives an empty text
        // and is not unclosed.
        const qsizetype close = rest.lastIndexOf(QLatin1Char('"'));
        if (close == 0) {
            value.unclosed = true;
            return value;
        }
        value.text = rest.mid(1, close - 1);
        value.after = rest.mid(close + 1).trimmed();
        return value;
    }
    if (wholeRest) {
        value.text = rest;
        return value;
    }
    const qsizetype blank = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
    value.text = blank < 0 ? rest : rest.left(blank);
    value.after = blank < 0 ? QString() : rest.mid(blank).trimmed();
    return value;
}

// mm:ss:ff, minutes of any length, seconds below 60, frames below 75.
std::optional<qint64> cueTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6}):([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 seconds = m.captured(2).toLongLong();
    const qint64 frames = m.captured(3).toLongLong();
    if (seconds >= 60 || frames >= kCueFramesPerSecond)
        return std::nullopt;
    // 03:25:40 is (3 * 60 + 25) * 75 + 40 = 15415 frames. Six digits of minutes come to about 4.5
    // * 10^9 frames, more than 32 bits hold, hence the 64-bit arithmetic.
    return (m.captured(1).toLongLong() * 60 + seconds) * kCueFramesPerSecond + frames;
}

// A track or index number: plain digits, as a sheet writes them. Not
// QString::toInt, which also takes a sign, and digits followed by NULs.
std::optional<int> plainNumber(const QString &text)
{
    // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
    // Leading zeros are taken: "01" gives 1.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A command in capitals. The commands are English words: only ASCII letters
// change case, so that no other letter whose capital is one of them ("ſ",
// "ı", the ligature "ﬁ") makes a word into a command.
QString commandWord(const QString &word)
{
    QString command = word;
    for (QChar &c : command) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return command;
}

} // namespace

CueSheetResult parseCueSheet(const QByteArray &bytes, const QByteArray &encoding)
{
    CueSheetResult result;
    CueSheet &sheet = result.sheet;
    // Empties the sheet so that no half-read tracks go out with a problem. The message is an
    // argument, so it is built from the track's number and line before the tracks are cleared.
    const auto failed = [&result](const QString &problem) {
        result.sheet = {};
        result.problem = problem;
        return result;
    };

    const TextLines read = textLines(bytes, encoding, QStringLiteral("cue sheet"));
    if (!read.problem.isEmpty())
        return failed(read.problem);
    // Set ahead of the loop, and failed() leaves it alone, so a sheet refused further down still
    // reports it.
    result.looksLike = read.looksLike;
    const QStringList &lines = read.lines;
    bool haveFile = false;
    bool trackHasStart = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Counted from 1, with blank lines included, so that the number in a message matches the
        // line in the text.
        const int lineNumber = int(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString command = commandWord(blank < 0 ? line : line.left(blank));
        const QString rest = blank < 0 ? QString() : line.mid(blank).trimmed();
        // Fetched anew for each line, because appending a track may move the list's elements. Null
        // until the first TRACK, which is how the branches below tell the sheet's own lines from a
        // track's.
        CueTrack *track = sheet.tracks.isEmpty() ? nullptr : &sheet.tracks.last();

        if (command == u"TITLE" || command == u"PERFORMER") {
            const Value value = valueOf(rest, true);
            if (value.unclosed)
                return failed(lineProblem(lineNumber, QStringLiteral("the quote after %1 is not closed").arg(command)));
            // Before the first TRACK the text belongs to the whole sheet, after it to the latest
            // track. A repeated command replaces the earlier text.
            QString &field = command == u"TITLE" ? (track ? track->title : sheet.title)
                                                 : (track ? track->performer : sheet.performer);
            field = value.text;
        } else if (command == u"FILE") {
            // What follows the name, such as MP3, is not looked at.
            const Value value = valueOf(rest, false);
            if (value.unclosed)
                return failed(lineProblem(lineNumber, QStringLiteral("the quote after FILE is not closed")));
            if (value.text.isEmpty())
                return failed(lineProblem(lineNumber, QStringLiteral("FILE names no file")));
            if (haveFile) {
                return failed(lineProblem(lineNumber, QStringLiteral("a second FILE: only a sheet of one "
                                                                     "recording can be split")));
            }
            haveFile = true;
            // A sheet read as Windows-1252 holds its name's bytes one a
            // character.
            sheet.file = read.readAsLatin1 ? fromNameBytes(windows1252Bytes(value.text)) : value.text;
            sheet.fileLine = lineNumber;
        } else if (command == u"TRACK") {
            const Value value = valueOf(rest, false);
            const std::optional<int> given = plainNumber(value.text);
            if (!given)
                return failed(lineProblem(lineNumber, QStringLiteral("'%1' is not a track number").arg(value.text)));
            const int number = *given;
            // A track's start can come on a later line than its TRACK, so its absence shows only
            // when the next track begins. The message therefore points at the earlier track's
            // line, not this one.
            if (track && !trackHasStart) {
                return failed(lineProblem(track->line, QStringLiteral("track %1 has no INDEX 01, so it has no start")
                                                           .arg(track->number)));
            }
            // Numbers must rise but need not be consecutive or begin at 1: 3, 4, 7 passes, while
            // 3, 3 is refused.
            if (track && number <= track->number) {
                return failed(lineProblem(lineNumber, QStringLiteral("track %1 comes after track %2: tracks must "
                                                                     "be in order")
                                                          .arg(number)
                                                          .arg(track->number)));
            }
            CueTrack next;
            next.number = number;
            next.line = lineNumber;
            sheet.tracks.append(next);
            // The flag speaks of the latest track alone, so it must be cleared along with each
            // append.
            trackHasStart = false;
        } else if (command == u"INDEX") {
            const Value number = valueOf(rest, false);
            // The time is cut from what the number left over: of "01 03:25:40", number holds 01
            // and time holds 03:25:40. Further words would land in time.after and are refused
            // below.
            const Value time = valueOf(number.after, false);
            const std::optional<int> index = plainNumber(number.text);
            if (!index || *index > 99)
                return failed(lineProblem(lineNumber, QStringLiteral("'%1' is not an index number").arg(number.text)));
            const std::optional<qint64> at = cueTime(time.text);
            if (!at || !time.after.isEmpty()) {
                return failed(lineProblem(lineNumber, QStringLiteral("'%1' is not a time mm:ss:ff (seconds below "
                                                                     "60, frames below 75)")
                                                          .arg(number.after)));
            }
            if (!track)
                return failed(lineProblem(lineNumber, QStringLiteral("INDEX before the first TRACK")));
            // Other indexes, such as 00, are checked for form and place like this one but do not
            // set a start.
            if (*index != 1)
                continue;
            if (trackHasStart)
                return failed(lineProblem(lineNumber, QStringLiteral("a second INDEX 01 for track %1").arg(track->number)));
            if (sheet.tracks.size() > 1) {
                // The track before has its start by now, since TRACK refuses to open a new one
                // until it does. Equal starts are refused too, so each track but the last has a
                // length above zero.
                const CueTrack &before = sheet.tracks[sheet.tracks.size() - 2];
                if (*at <= before.start) {
                    return failed(lineProblem(lineNumber, QStringLiteral("track %1 starts at %2, not after track %3 "
                                                                         "(%4): tracks must be in order")
                                                              .arg(track->number)
                                                              .arg(cueTimeText(*at))
                                                              .arg(before.number)
                                                              .arg(cueTimeText(before.start))));
                }
            }
            track->start = *at;
            trackHasStart = true;
        } else if (!isPassedOver(command)) {
            return failed(lineProblem(lineNumber, QStringLiteral("'%1' is not a cue sheet command").arg(command)));
        }
    }
    if (sheet.tracks.isEmpty())
        return failed(QStringLiteral("the sheet holds no TRACK"));
    // The last track has no TRACK after it to catch a missing start, so the check is repeated
    // here. A sheet without a FILE line passes and leaves the file name empty.
    if (!trackHasStart) {
        const CueTrack &last = sheet.tracks.last();
        return failed(lineProblem(last.line, QStringLiteral("track %1 has no INDEX 01, so it has no start").arg(last.number)));
    }
    return result;
}

CueSheetResult readCueSheet(const QString &path, const QByteArray &encoding)
{
    QByteArray bytes;
    // An empty problem means the bytes were read; otherwise the problem is handed on with an empty
    // sheet.
    const QString problem = readSmallTextFile(path, &bytes, QStringLiteral("cue sheet"));
    if (problem.isEmpty())
        return parseCueSheet(bytes, encoding);
    CueSheetResult result;
    result.problem = problem;
    return result;
}

QString cueTimeText(qint64 frames)
{
    // The reverse of cueTime: 15415 frames are 205 whole seconds and 40 frames, written 03:25:40.
    // Two digits are the least width, so 100 minutes or more are written out in full.
    return QStringLiteral("%1:%2:%3")
        .arg(frames / kCueFramesPerSecond / 60, 2, 10, QLatin1Char('0'))
        .arg(frames / kCueFramesPerSecond % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % kCueFramesPerSecond, 2, 10, QLatin1Char('0'));
}

QByteArray cueSheetBytes(const CueSheet &sheet)
{
    // A line break inside a text would end its command early, so each becomes a blank. Quotes
    // within the text stay as they are, since valueOf reads up to the last quote on the line.
    const auto quoted = [](QString text) {
        for (QChar &c : text) {
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        }
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    QString text;
    // The sheet's performer and title must come before the first TRACK, or parseCueSheet would
    // give them to a track. Empty ones are left out, which reads back as empty.
    if (!sheet.performer.isEmpty())
        text += QStringLiteral("PERFORMER %1\r\n").arg(quoted(sheet.performer));
    if (!sheet.title.isEmpty())
        text += QStringLiteral("TITLE %1\r\n").arg(quoted(sheet.title));
    text += QStringLiteral("FILE %1 MP3\r\n").arg(quoted(sheet.file));
    for (const CueTrack &track : sheet.tracks) {
        text += QStringLiteral("  TRACK %1 AUDIO\r\n").arg(track.number, 2, 10, QLatin1Char('0'));
        if (!track.title.isEmpty())
            text += QStringLiteral("    TITLE %1\r\n").arg(quoted(track.title));
        if (!track.performer.isEmpty())
            text += QStringLiteral("    PERFORMER %1\r\n").arg(quoted(track.performer));
        text += QStringLiteral("    INDEX 01 %1\r\n").arg(cueTimeText(track.start));
    }
    // The FILE name keeps its own bytes, as a name given.
    return nameBytes(text);
}

qint64 cueFramesOf(qint64 sample, long rate)
{
    // Adding half the rate rounds to the nearest frame, halves upward. At 44100 Hz a frame is 588
    // samples, so sample 1000 gives (75000 + 22050) / 44100 = 2. A rate of zero or below gives 0
    // instead of a division by zero.
    return rate > 0 ? (sample * kCueFramesPerSecond + rate / 2) / rate : 0;
}
