// SPDX-License-Identifier: GPL-3.0-or-later
// The cue sheet reader reads whatever sheet a user hands --split-cue, as a
// ripper, a download or a text editor left it. Each input is a sheet's
// bytes. Then:
// - a sheet refused holds nothing and says why; a problem that names a line
//   names one of the text's lines;
// - a sheet read holds tracks whose numbers and starts rise; each track's
//   line is a TRACK line, its number written in plain digits, and its start
//   is the time of the one INDEX 01 line among its lines, read here by the
//   rules a sheet's times follow (mm:ss:ff, seconds below 60, frames below
//   75); every command of the sheet is a word of ASCII letters;
// - a sheet read, written out again plainly (each value quoted, one command
//   a line), reads back as the same sheet, in UTF-8 and in UTF-16 after its
//   byte-order mark.

#include "base/Text.h"
#include "fuzz/Check.h"
#include "plan/CueSheet.h"
#include "plan/TextFile.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <cstdint>
#include <optional>

namespace {

// A line's words, divided by blanks (a sheet's words may stand apart by any
// space, as text editors of other scripts write them).
QStringList wordsOf(const QString &line)
{
    QStringList words;
    QString word;
    for (const QChar c : line) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

bool isAsciiWord(const QString &word)
{
    for (const QChar c : word) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return !word.isEmpty();
}

std::optional<qint64> plainNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// mm:ss:ff in CD frames.
std::optional<qint64> plainTime(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3 || parts[1].size() != 2 || parts[2].size() != 2 || parts[0].size() > 6)
        return std::nullopt;
    const std::optional<qint64> minutes = plainNumber(parts[0]);
    const std::optional<qint64> seconds = plainNumber(parts[1]);
    const std::optional<qint64> frames = plainNumber(parts[2]);
    if (!minutes || !seconds || !frames || *seconds >= 60 || *frames >= 75)
        return std::nullopt;
    return (*minutes * 60 + *seconds) * 75 + *frames;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString writtenOut(const CueSheet &sheet)
{
    QString text;
    if (!sheet.file.isEmpty())
        // Bytes of a name that are not text are written as readable escapes.
        text += QStringLiteral("FILE %1 MP3\n")
                    .arg(quoted(holdsNameBytes(sheet.file) ? readableName(sheet.file) : sheet.file));
    if (!sheet.title.isEmpty())
        text += QStringLiteral("TITLE %1\n").arg(quoted(sheet.title));
    if (!sheet.performer.isEmpty())
        text += QStringLiteral("PERFORMER %1\n").arg(quoted(sheet.performer));
    for (const CueTrack &track : sheet.tracks) {
        text += QStringLiteral("  TRACK %1 AUDIO\n").arg(track.number);
        if (!track.title.isEmpty())
            text += QStringLiteral("    TITLE %1\n").arg(quoted(track.title));
        if (!track.performer.isEmpty())
            text += QStringLiteral("    PERFORMER %1\n").arg(quoted(track.performer));
        text += QStringLiteral("    INDEX 01 %1\n").arg(cueTimeText(track.start));
    }
    return text;
}

bool sameSheet(const CueSheet &a, const CueSheet &b)
{
    // A FILE is kept as the bytes of a name; bytes that are not text (a
    // Latin-1 sheet's, or none of any encoding) cannot be written out as
    // text again, so only a FILE that is text must read back the same.
    if (a.title != b.title || a.performer != b.performer || a.tracks.size() != b.tracks.size())
        return false;
    if (a.file != b.file && !holdsNameBytes(a.file) && !holdsNameBytes(b.file))
        return false;
    for (qsizetype i = 0; i < a.tracks.size(); ++i) {
        const CueTrack &x = a.tracks[i];
        const CueTrack &y = b.tracks[i];
        if (x.number != y.number || x.start != y.start || x.title != y.title || x.performer != y.performer)
            return false;
    }
    return true;
}

void checkReadsBack(const CueSheet &sheet, const QByteArray &bytes, const char *encoding)
{
    const CueSheetResult again = parseCueSheet(bytes);
    if (!again.problem.isEmpty() || !sameSheet(again.sheet, sheet)) {
        std::fprintf(stderr, "written out in %s, the sheet reads back otherwise (%s):\n%s\n", encoding,
                     qPrintable(again.problem), qPrintable(writtenOut(sheet)));
        FUZZ_CHECK(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CueSheetResult result = parseCueSheet(bytes);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = decodedText(bytes).split(lineEnd);

    // What a sheet read as Windows-1252 looks like is an encoding that can
    // be given back (never Windows-1252 or Latin-1 itself), and only said
    // of a sheet that is not UTF-8; a sheet read in an encoding given is
    // said to look like nothing.
    FUZZ_CHECK(result.looksLike.isEmpty() || isTextEncoding(result.looksLike.toLatin1()));
    FUZZ_CHECK(result.looksLike != u"windows-1252" && result.looksLike != u"ISO-8859-1");
    FUZZ_CHECK(result.looksLike.isEmpty() || decodedText(bytes) != QString::fromUtf8(bytes));
    FUZZ_CHECK(parseCueSheet(bytes, "Shift_JIS").looksLike.isEmpty());

    if (!result.problem.isEmpty()) {
        FUZZ_CHECK(sameSheet(result.sheet, CueSheet()));
        static const QRegularExpression named(QStringLiteral("^line ([0-9]+): "));
        const QRegularExpressionMatch m = named.match(result.problem);
        if (m.hasMatch()) {
            const qsizetype line = m.captured(1).toLongLong();
            FUZZ_CHECK(line >= 1 && line <= lines.size());
        }
        return 0;
    }

    const CueSheet &sheet = result.sheet;
    FUZZ_CHECK(!sheet.tracks.isEmpty());
    for (const QString &line : lines) {
        const QStringList words = wordsOf(line.trimmed());
        FUZZ_CHECK(words.isEmpty() || isAsciiWord(words.first()));
    }
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &track = sheet.tracks[i];
        if (i > 0) {
            FUZZ_CHECK(track.number > sheet.tracks[i - 1].number);
            FUZZ_CHECK(track.start > sheet.tracks[i - 1].start);
        }
        FUZZ_CHECK(track.line >= 1 && track.line <= lines.size());
        const QStringList words = wordsOf(lines[track.line - 1].trimmed());
        FUZZ_CHECK(words.size() >= 2 && words[0].compare(QLatin1String("TRACK"), Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(plainNumber(words[1]) == track.number);
        // The track's lines run to the next TRACK line.
        const qsizetype end = i + 1 < sheet.tracks.size() ? sheet.tracks[i + 1].line - 1 : lines.size();
        std::optional<qint64> start;
        for (qsizetype at = track.line; at < end; ++at) {
            const QStringList index = wordsOf(lines[at].trimmed());
            if (index.size() >= 3 && index[0].compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0
                && plainNumber(index[1]) == 1) {
                FUZZ_CHECK(!start && index.size() == 3);
                start = plainTime(index[2]);
                FUZZ_CHECK(start);
            }
        }
        FUZZ_CHECK(start == track.start);
        FUZZ_CHECK(track.startSample(48000) >= 0);
    }
    for (const QString *field : {&sheet.title, &sheet.performer, &sheet.file})
        FUZZ_CHECK(!field->contains(u'\n') && !field->contains(u'\r'));

    const QString written = writtenOut(sheet);
    // A UTF-8 sheet that holds a NUL byte is taken for another kind of file.
    if (!written.contains(QChar(u'\0')))
        checkReadsBack(sheet, written.toUtf8(), "UTF-8");
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    checkReadsBack(sheet, QByteArray("\xFF\xFE") + QByteArray(utf16(written)), "UTF-16");
    return 0;
}
