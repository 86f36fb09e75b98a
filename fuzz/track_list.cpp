// SPDX-License-Identifier: GPL-3.0-or-later
// The track list reader reads whatever list a user hands --split-list, as
// copied from a web page or exported by Audacity. Each input is a list's
// bytes. Then:
// - a list refused holds nothing and says why; a problem that names a line
//   names one of the text's lines;
// - a list read holds tracks whose starts rise; each track's line is one of
//   the text's lines, neither blank nor a "#" line, and holds the time as
//   the track says it was written; a title has no line end and no blank at
//   either end;
// - a list read, written out again plainly (as "h:mm:ss.ffffff - title"
//   lines, or as label lines for a label file), reads back as the same
//   list, in UTF-8 and in UTF-16 after its byte-order mark.

#include "fuzz/Check.h"
#include "plan/CueSheet.h"
#include "plan/TextFile.h"
#include "plan/TrackList.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <cstdint>

namespace {

QString writtenOut(const TrackList &list)
{
    QString text;
    for (const ListedTrack &track : list.tracks) {
        if (list.labels) {
            const QString seconds = QStringLiteral("%1.%2")
                                        .arg(track.start / kMicrosecondsPerSecond)
                                        .arg(track.start % kMicrosecondsPerSecond, 6, 10, QLatin1Char('0'));
            text += seconds + u'\t' + seconds + u'\t' + track.title + u'\n';
        } else {
            text += trackListTimeText(track.start);
            if (!track.title.isEmpty())
                text += QStringLiteral(" - ") + track.title;
            text += u'\n';
        }
    }
    return text;
}

bool sameList(const TrackList &a, const TrackList &b)
{
    if (a.labels != b.labels || a.tracks.size() != b.tracks.size())
        return false;
    for (qsizetype i = 0; i < a.tracks.size(); ++i) {
        if (a.tracks[i].start != b.tracks[i].start || a.tracks[i].title != b.tracks[i].title)
            return false;
    }
    return true;
}

void checkReadsBack(const TrackList &list, const QByteArray &bytes, const char *encoding)
{
    const TrackListResult again = parseTrackList(bytes);
    if (!again.problem.isEmpty() || !sameList(again.list, list)) {
        std::fprintf(stderr, "written out in %s, the list reads back otherwise (%s):\n%s\n", encoding,
                     qPrintable(again.problem), qPrintable(writtenOut(list)));
        FUZZ_CHECK(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TrackListResult result = parseTrackList(bytes);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = decodedText(bytes).split(lineEnd);

    if (!result.problem.isEmpty()) {
        FUZZ_CHECK(result.list.tracks.isEmpty());
        static const QRegularExpression named(QStringLiteral("^line ([0-9]+): "));
        const QRegularExpressionMatch m = named.match(result.problem);
        if (m.hasMatch()) {
            const qsizetype line = m.captured(1).toLongLong();
            FUZZ_CHECK(line >= 1 && line <= lines.size());
        }
        return 0;
    }

    const TrackList &list = result.list;
    FUZZ_CHECK(!list.tracks.isEmpty());
    for (qsizetype i = 0; i < list.tracks.size(); ++i) {
        const ListedTrack &track = list.tracks[i];
        FUZZ_CHECK(track.start >= 0);
        if (i > 0) {
            FUZZ_CHECK(track.start > list.tracks[i - 1].start);
            FUZZ_CHECK(track.line > list.tracks[i - 1].line);
        }
        FUZZ_CHECK(track.line >= 1 && track.line <= lines.size());
        const QString line = lines[track.line - 1].trimmed();
        FUZZ_CHECK(!line.isEmpty() && !line.startsWith(u'#'));
        // A label's time is written without the "s" that messages add.
        FUZZ_CHECK(line.contains(list.labels ? track.timeText.chopped(1) : track.timeText));
        FUZZ_CHECK(track.title == track.title.trimmed());
        FUZZ_CHECK(!track.title.contains(u'\n') && !track.title.contains(u'\r'));
        FUZZ_CHECK(track.startSample(48000) >= 0);
    }

    const QString written = writtenOut(list);
    if (!written.contains(QChar(u'\0')))
        checkReadsBack(list, written.toUtf8(), "UTF-8");
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    checkReadsBack(list, QByteArray("\xFF\xFE") + QByteArray(utf16(written)), "UTF-16");
    return 0;
}
