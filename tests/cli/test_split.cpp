// SPDX-License-Identifier: GPL-3.0-or-later
// The modes that cut many pieces at once, through the real program: the
// pieces' count, names and boundaries for each mode, the pieces joined back
// against the source, cue sheets in both encodings and line ends, silence
// found at known places, --dry-run, a disk that fills part-way, an
// interruption, and the progress line on a terminal.

#include "tests/fakes/GaplessDecode.h"
#include "tests/fakes/ReferenceFrames.h"
#include "tests/fakes/TestFiles.h"
#include "tests/fakes/Workspace.h"
#include "base/FileDescriptor.h"
#include "base/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <mpg123.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/mpegfile.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// "m:ss.fff" of a sample, to the nearest millisecond, as the program prints
// places.
QString clock(qint64 sample, long rate)
{
    // Adding half the rate before the division rounds to the nearest millisecond, since integer
    // division cuts off. Sample 110515 at 44100 Hz gives (110515000 + 22050) / 44100 = 2506,
    // printed 0:02.506; sample 1 gives 23050 / 44100 = 0, so a place one sample in still reads
    // 0:00.000.
    const qint64 ms = (sample * 1000 + rate / 2) / rate;
    // The minutes are neither padded nor carried into hours, the seconds take two digits and the
    // milliseconds three: 65250 ms becomes 1:05.250. The expected lines are compared as text with
    // what the program prints, so this padding has to follow the program's to the character.
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A name in the folder of the file named.
QString joinedName(const QString &beside, const char *name)
{
    // Without a slash lastIndexOf gives -1, so left(0) is empty and the name stands alone;
    // "sheets/live.cue" gives "sheets/" before the name. The tab in front makes an endsWith check
    // cover the whole file column, so a longer path that merely ends in the same name does not
    // pass.
    const qsizetype slash = beside.lastIndexOf(QLatin1Char('/'));
    return QStringLiteral("\t") + beside.left(slash + 1) + QString::fromUtf8(name);
}

// The lines --dry-run prints: number, from, to, file, separated by tabs
// (without the mark of a file that would be replaced).
QStringList dryRunLines(const QByteArray &out)
{
    // Picks the plan out of the whole report by its shape alone: a line counts when it has four
    // columns. Lines about silences, moved places or skipped stretches are dropped because they
    // have no three tabs, so callers can pass the raw output whatever else the run had to say.
    QStringList lines;
    // The loop variable is a copy, not a reference, because the fifth column is cut from it. The
    // nine characters taken off are the tab and the eight letters of "replaces", which leaves a
    // line of three tabs that the next check accepts like any other.
    for (QString line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A fifth column says the file exists and would be replaced.
        if (line.count(QLatin1Char('\t')) == 4 && line.endsWith(u"\treplaces"))
            line.chop(9);
        // Exactly three tabs make the four columns. A file name with a tab in it would fail this
        // count and drop out of the list, and a caller that compares the number of lines would
        // then notice.
        if (line.count(QLatin1Char('\t')) == 3)
            lines << line;
    }
    return lines;
}

// A time of a --dry-run line in milliseconds: column 1 where the piece
// starts, 2 where it ends; -1 when it holds no time.
qint64 dryRunMs(const QString &line, int column)
{
    // Columns count from 0, and column 0 is the piece's number. QTime reads minutes up to 59 here,
    // so a place an hour or more into a recording would come back as -1 just as text that is no
    // time does; the recordings whose lines are read this way last seconds.
    const QTime time = QTime::fromString(line.section(QLatin1Char('\t'), column, column), QStringLiteral("m:ss.zzz"));
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

// Cut at whole frames, the pieces joined back are the source's frames, from
// the start of the file to the end of its audio: each piece is the source's
// bytes behind an Info frame of its own, and the source's Info frame is in
// none.
void checkBytesJoinBack(const QByteArray &source, const QString &sourcePath, const QStringList &piecePaths)
{
    // The pieces are appended in the order of the list, so the caller has to pass them in playing
    // order. A failed QVERIFY in a helper like this returns from the helper alone: the test is
    // marked failed, but the caller's next lines still run.
    QByteArray joined;
    for (const QString &piece : piecePaths) {
        // readBytes answers with a marker text when a file cannot be read, so both that text and
        // an empty result are ruled out here. Otherwise a missing piece would show up later as a
        // puzzling difference in length instead of by its name.
        const QByteArray bytes = readBytes(piece);
        QVERIFY2(!bytes.isEmpty() && bytes != "<cannot read>", qPrintable(piece));
        QVERIFY2(findInfoFrame(bytes).at >= 0, qPrintable(piece));
        joined += withoutInfoFrame(bytes);
    }
    // The source is cut at the end of its audio first, so tags behind the last frame are left out
    // of the comparison, and then loses its own Info frame. It is still taken from byte 0, so what
    // stands before the first frame has to turn up in the joined pieces too.
    const QByteArray audio = withoutInfoFrame(source.left(referenceFrames(sourcePath).audioEnd));
    // The two sizes go first because a mismatch then prints both numbers, which tells a lost frame
    // from a changed one. The comparison of bytes below can say no more than that they differ.
    QCOMPARE(joined.size(), audio.size());
    QVERIFY(joined == audio);
}

// libmpg123 rounds the sums of its synthesis filter by where its ring of
// sixteen slots stands, and how depends on the filter. With its AVX filter
// (the one it picks on a processor that has AVX) a sample-exact piece decodes
// to exactly the source's samples, but in MPEG 2 mono, where the frames that
// settle the decoder cannot always line the ring up; there, and with the
// other filters, a few samples may differ by one step of rounding.
const char *referenceDecoder()
{
    // A null result has two uses: it is handed to decodeGapless in place of a decoder's name, and
    // the checks read it as the sign that samples may differ by one step. Both sides of a
    // comparison must be decoded with this same choice, or rounding alone would make them differ.
    return decoderSupported("AVX") ? "AVX" : nullptr;
}

// Sample-exact pieces, each decoded gapless by libmpg123, are their stretch
// of the source's own decode, one after another: joined back they hold it
// exactly, with no gap and no overlap. Each piece starts where the dry run
// said, to the millisecond.
void checkExactPieces(const QString &sourcePath, const QStringList &piecePaths, const QStringList &dryRun)
{
    // The source is decoded once and each piece is compared with a stretch of that decode. The
    // stretch starts where the pieces before it ended, so one piece that is too long or too short
    // throws off the ones behind it too.
    const GaplessDecode source = decodeGapless(sourcePath, referenceDecoder());
    QVERIFY(source.opened && source.length() > 0);
    // Equality to the bit is asked for except where rounding may differ: without the AVX decoder,
    // or for mono at 24000 Hz or less, the rates of MPEG 2. With AVX, a stereo source at 22050 Hz
    // is still compared exactly, and so is a mono one at 44100 Hz.
    const bool exactly = referenceDecoder() && !(source.channels == 1 && source.rate <= 24000);
    // The place in the source, in samples, where the current piece should begin. It grows by the
    // length each piece really plays, not by what the dry run announced, so the printed times are
    // checked against the decoded lengths rather than trusted.
    qint64 at = 0;
    for (qsizetype k = 0; k < piecePaths.size(); ++k) {
        const GaplessDecode piece = decodeGapless(piecePaths[k], referenceDecoder());
        QVERIFY2(piece.opened && piece.length() > 0, qPrintable(piecePaths[k]));
        QCOMPARE(piece.rate, source.rate);
        QCOMPARE(piece.channels, source.channels);
        // The running sample is rounded to milliseconds in the same way as clock does, then held
        // against column 1 of the dry run's line. One millisecond of difference is allowed for.
        // The list of lines needs one for each piece, in the same order, since it is read by the
        // same index.
        QVERIFY2(qAbs((at * 1000 + source.rate / 2) / source.rate - dryRunMs(dryRun[k], 1)) <= 1,
                 qPrintable(dryRun[k]));
        // Checked before the span is taken, so that the stretch asked for lies within the source's
        // decode. A piece that plays longer than what is left of the source stops the check here
        // with its path.
        QVERIFY2(at + piece.length() <= source.length(), qPrintable(piecePaths[k]));
        // The stretch runs from `at` up to but not including `at` plus the piece's length.
        // Comparing the two vectors covers their sizes as well as their samples, so a piece with
        // one value too many fails as surely as one with a wrong value.
        const std::vector<qint16> expected = source.span(at, at + piece.length());
        const QString where = QStringLiteral("%1, samples %2 to %3 of the source").arg(piecePaths[k]).arg(at).arg(at + piece.length());
        if (exactly) {
            QVERIFY2(piece.samples == expected, qPrintable(where));
        } else {
            // Two limits hold together in this branch: no sample may be off by more than one step,
            // and at most one in a hundred may be off at all. Of 44100 values up to 441 may differ
            // by one; a shift by a single sample would break the first limit on ordinary sound.
            qint64 differ = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                // The values are widened to int before the subtraction, so the extremes of a
                // 16-bit sample, -32768 and 32767, cannot wrap. The message gives the index inside
                // the piece, while `where` already holds the stretch of the source.
                QVERIFY2(qAbs(int(piece.samples[i]) - int(expected[i])) <= 1,
                         qPrintable(QStringLiteral("%1: sample %2 differs by more than rounding").arg(where).arg(i)));
                differ += piece.samples[i] != expected[i];
            }
            QVERIFY2(differ * 100 <= qint64(expected.size()), qPrintable(QStringLiteral("%1: %2 samples differ").arg(where).arg(differ)));
        }
        // The next piece is expected on the very next sample. A gap would make the following piece
        // start too late in the source's sound and an overlap too early, and either shows as a
        // mismatch there.
        at += piece.length();
    }
    // The last check closes the far end. Pieces that each match but stop short of the source's end
    // would pass everything above, and this comparison of the total with the source's length is
    // what catches a lost tail.
    QCOMPARE(at, source.length());
}

// Builds the bytes of a sheet: the lines joined by the line end asked for, with one more after the
// last. In Latin-1 a letter the encoding lacks would turn into a question mark, so that form suits
// sheets whose letters it has, such as é and à. The byte-order mark is meant for UTF-8.
QByteArray sheet(const QStringList &lines, const char *lineEnd, bool latin1, bool bom = false)
{
    const QString text = lines.join(QLatin1String(lineEnd)) + QLatin1String(lineEnd);
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + (latin1 ? text.toLatin1() : text.toUtf8());
}

// A sheet for pauses.mp3: tracks at its pauses.
QStringList concertSheet(const QString &file = QStringLiteral("FILE \"concert.mp3\" MP3"))
{
    // Several tests edit this list by index, so its order is part of its contract: with a FILE
    // line, 3, 6 and 10 are the TRACK lines, 4, 7 and 11 the titles, and 5, 9 and 12 the INDEX
    // lines. An empty `file` leaves the FILE line out and moves all behind it up by one.
    QStringList lines = {QStringLiteral("PERFORMER \"Zoé & the Tones\""), QStringLiteral("TITLE \"Live à Paris\"")};
    if (!file.isEmpty())
        lines << file;
    // Times are minutes, seconds and frames of 1/75 s: 00:02:37 is 2 + 37/75 = 2.493 s and
    // 00:08:22 is 8.293 s, the places the tests expect. Track 2 has a performer of its own while 1
    // and 3 fall back to the sheet's, and its title holds a slash, which a file name cannot.
    lines << QStringLiteral("  TRACK 01 AUDIO") << QStringLiteral("    TITLE \"Ouverture\"")
          << QStringLiteral("    INDEX 01 00:00:00") << QStringLiteral("  TRACK 02 AUDIO")
          << QStringLiteral("    TITLE \"Zweite/Seconde\"") << QStringLiteral("    PERFORMER \"Guest\"")
          << QStringLiteral("    INDEX 01 00:02:37") << QStringLiteral("  TRACK 03 AUDIO")
          << QStringLiteral("    TITLE \"Finale\"") << QStringLiteral("    INDEX 01 00:08:22");
    return lines;
}

} // namespace

namespace {

// A recording of 154 s: copies of a clean CBR file one after the other, so
// that --split-every 1000 makes 155 pieces, more than a page of their
// "Made" lines holds (see ThrottledRun).
QByteArray longRecording()
{
    // The fixture is read once and its bytes are appended a hundred times, which gives about a
    // hundred times 1.54 s of sound. With 155 pieces the numbers in the names take three digits,
    // which is why the tests wait for 001 and put an old file under 150.
    const QByteArray copy = readBytes(fixture(QStringLiteral("cbr_noinfo.mp3")));
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += copy;
    return bytes;
}

// A run whose standard output is a pipe of one page that the test reads at
// its own pace: the program is never more than a page of "Made" lines ahead
// of what the test has read, so that the test can act in the middle of a
// long run without waiting a guessed time.
class ThrottledRun
{
public:
    // Starts the program at once; the caller then steers it by how much it reads. The order inside
    // matters: the pipe must exist and be shrunk before the program starts, and the writing end
    // must be closed in the test once it has.
    ThrottledRun(const Workspace &work, const QStringList &arguments)
    {
        int ends[2];
        // Both ends are marked close-on-exec, so the program does not inherit them by accident and
        // keep a copy of the reading end. Without a pipe no step of such a test makes sense, so
        // the whole run is given up rather than one check failed.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            qFatal("no pipe");
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        // The reading end stays with this object. A "Made" line of this recording takes about 45
        // bytes, so a pipe of 4096 holds some 91 of them: the program blocks long before its 155th
        // piece unless the test goes on reading.
        m_out.reset(ends[0]);
        RunSetup setup;
        // The path stands for the writing end by its number, so that number has to stay open until
        // the program has been started, hence the wait below before it is closed. Afterwards the
        // close is needed: while the test held a writing end, its own read would not see the end
        // of the output.
        setup.stdoutFile = QStringLiteral("/proc/self/fd/%1").arg(ends[1]);
        m_process.reset(work.start(arguments, setup));
        m_process->waitForStarted();
        ::close(ends[1]);
    }

    // Reads until what was read holds `text`; false when the output ended.
    bool readUntil(const QByteArray &text)
    {
        // The small buffer is deliberate in effect: each read takes at most 256 bytes, some five
        // lines, so the test drains little beyond the text it waits for and the program stays held
        // back by the full pipe.
        char buffer[256];
        // The search covers all that was read since the start, so a text that already went by
        // answers true at once without another read. A text split between two reads is found as
        // well, because the pieces are joined before each search.
        while (!m_seen.contains(text)) {
            // Zero is the end of the output and a negative result an error; both end the wait with
            // false. A caller that needs the text puts the call in a QVERIFY, so a program that
            // stops early fails the test instead of hanging it.
            const ssize_t got = ::read(m_out.get(), buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_seen.append(buffer, got);
        }
        return true;
    }
    // Reads the rest and waits for the end.
    void finish()
    {
        // The text asked for starts with a control byte and does not occur in the report, so this
        // reads to the end of the output. The reading has to come before the wait: a program
        // blocked on a full pipe would not end, and the wait would run into its two minutes.
        readUntil(QByteArray("\x01no such text"));
        m_process->waitForFinished(120000);
    }
    // The tests reach through this for the process number to signal, for the exit status and code,
    // and for standard error. The status is settled once finish() has returned.
    QProcess &process() { return *m_process; }
    const QByteArray &out() const { return m_seen; }

private:
    // Owned here, so it goes with the object. Members are destroyed in the reverse of their order,
    // so the reading end is let go before the process object.
    std::unique_ptr<QProcess> m_process;
    FileDescriptor m_out;
    // Everything read from the program so far, kept whole for the searches of readUntil and for
    // counting the "Made" lines after finish().
    QByteArray m_seen;
};

// How many pieces an interruption message says were made.
int madeCount(const QByteArray &err)
{
    // The message words small counts differently, so the special forms are tried one by one before
    // the general one. None of them is part of another: "piece 1 was made" cannot be found in
    // "pieces 1 and 2 were made".
    if (err.contains("no piece was made"))
        return 0;
    if (err.contains("piece 1 was made"))
        return 1;
    if (err.contains("pieces 1 and 2 were made"))
        return 2;
    // The text "pieces 1 to " is 12 characters long, so the number starts 12 behind the place
    // found and ends at the next space: "pieces 1 to 57 were made" gives 57. A message in none of
    // these forms gives -1, which the caller's demand for at least 1 turns into a failure.
    const qsizetype at = err.lastIndexOf("pieces 1 to ");
    return at < 0 ? -1 : err.mid(at + 12).split(' ').constFirst().toInt();
}

// The workspace's files and folders, at any depth, and the bytes of each
// regular file (a pipe is never read, a link never followed).
QMap<QString, QByteArray> filesOf(const Workspace &work)
{
    // Taken before and after a run, two of these maps compare in one step what was added, removed
    // or rewritten. Names are relative to the workspace, so they can be matched with the names a
    // test lists.
    QMap<QString, QByteArray> files;
    const QString root = work.path();
    // System is what brings in pipes and links that lead nowhere, which a plain listing leaves
    // out, and Hidden brings in names that start with a dot, such as a leftover temporary file.
    // Links to folders are listed but not walked into, as following them is not asked for.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cutting the root off leaves names without a leading slash. The folder "config" and what
        // lies in it are passed over, so changes there do not count as something a split wrote.
        const QString name = path.mid(root.size());
        if (name == u"config" || name.startsWith(u"config/"))
            continue;
        const QFileInfo info(path);
        // The link is tested first because isFile() looks through a link to its target. Links are
        // recorded by their target, regular files by their bytes, and the rest, folders and pipes,
        // by a fixed marker: reading a pipe with no writer would block the test.
        files.insert(name, info.isSymLink() ? "<link to " + nameBytes(info.symLinkTarget()) + '>'
                           : info.isFile() ? readBytes(path)
                                           : QByteArray("<other>"));
    }
    return files;
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot named before it, which then runs once for each row and reads the row with
// QFETCH. The class has no fields: each test builds its own Workspace and its files, so the tests
// may run alone or in any order. A new test needs its slot declared here to be found.
class TestSplit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all others, and a failure in it makes Qt Test skip the rest.
    void initTestCase();
    void whatNoPieceHolds_data();
    void whatNoPieceHolds();

    void modes_data();
    void modes();
    void severalSources_data();
    void severalSources();
    void equalParts_data();
    void equalParts();
    void wholeFramePieces_data();
    void wholeFramePieces();
    void chapters_data();
    void chapters();
    void cueSheets_data();
    void cueSheets();
    void sheetsInOtherEncodings_data();
    void sheetsInOtherEncodings();
    void tagsOfThePieces_data();
    void tagsOfThePieces();
    void tagsThatDescribeThePiece_data();
    void tagsThatDescribeThePiece();
    void sourceWithOnlyID3v1();
    void tagsGiven_data();
    void tagsGiven();
    void namesFromTheSourcesTags();
    void apeTagAtTheEnd_data();
    void apeTagAtTheEnd();
    void writeCue_data();
    void writeCue();
    void snapToQuiet_data();
    void snapToQuiet();
    void trimSilence_data();
    void trimSilence();
    void silenceAtKnownPlaces_data();
    void silenceAtKnownPlaces();
    void failures_data();
    void failures();
    void badValues_data();
    void badValues();
    void sourceNeverWritten_data();
    void sourceNeverWritten();
    void dryRunWritesNothing();
    void noOverwrite_data();
    void noOverwrite();
    void diskFullPartWay();
    void interruptedLeavesNoHalfPiece_data();
    void interruptedLeavesNoHalfPiece();
    void sourceChangedDuringARun_data();
    void sourceChangedDuringARun();
    void targetsByWhatTheyAre_data();
    void targetsByWhatTheyAre();
    void reportAndSheetOnStandardOutput();
    void manySourcesFewDescriptors();
    void immutableTarget();
    void folderMovedDuringARun();
    void linksInTheWayAreReplaced();
    void sourceNameNotUtf8();
    void progressOnATerminal_data();
    void progressOnATerminal();
    void framesThatStandAlone_data();
    void framesThatStandAlone();
    void tagsOfFramesThatStandAlone_data();
    void tagsOfFramesThatStandAlone();
};

void TestSplit::initTestCase()
{
    // Without a program to run every other test would fail with a message about something else, so
    // its absence is reported here once, with the path it was looked for under.
    QVERIFY2(QFileInfo(QStringLiteral(PARVANE_BINARY)).isExecutable(), PARVANE_BINARY);
}

void TestSplit::modes_data()
{
    // A row is a command and the pieces it should make. The pieces come as a flat list of threes,
    // so a row's length has to be a multiple of three, and where one piece ends the next must
    // begin, because the test also joins them back into the whole source.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("arguments"); // the source is concert.mp3
    QTest::addColumn<QStringList>("pieces");    // from, to and name of each; "end" for the end of the audio

    const QString end = QStringLiteral("end");
    // One place makes two pieces, from the start to it and from it to the end. The end is written
    // as a word because its time comes from the decoded length of the source, which the test works
    // out itself.
    QTest::newRow("at one time") << "pauses.mp3" << QStringList{"--split-at", "2500", "concert.mp3"}
                                 << QStringList{"0:00.000", "0:02.500", "Split - concert - 1.mp3",
                                                "0:02.500", end, "Split - concert - 2.mp3"};
    // The same list mixes minutes and seconds with plain milliseconds and has a space after a
    // comma: 0:01.5 is 1500 ms, 4000 stays 4000 and 0:08.25 is 8250 ms. Fractions may be shorter
    // than three digits, but the plan prints them in full.
    QTest::newRow("at times in both forms")
        << "pauses.mp3" << QStringList{"--split-at", "0:01.5,4000, 0:08.25", "concert.mp3"}
        << QStringList{"0:00.000", "0:01.500", "Split - concert - 1.mp3", "0:01.500", "0:04.000",
                       "Split - concert - 2.mp3", "0:04.000", "0:08.250", "Split - concert - 3.mp3",
                       "0:08.250", end, "Split - concert - 4.mp3"};
    // The length need not divide the recording: cuts fall at 3, 6 and 9 s, and the last piece is
    // what remains after the ninth second, shorter than the others.
    QTest::newRow("every 3 s") << "pauses.mp3" << QStringList{"--split-every", "0:03", "concert.mp3"}
                               << QStringList{"0:00.000", "0:03.000", "Split - concert - 1.mp3",
                                              "0:03.000", "0:06.000", "Split - concert - 2.mp3",
                                              "0:06.000", "0:09.000", "Split - concert - 3.mp3",
                                              "0:09.000", end, "Split - concert - 4.mp3"};
    // Builds the expected threes for one piece a second. Piece i + 1 runs from second i to second
    // i + 1, and the last, at i = 10, to the end, which makes eleven pieces named "01 concert.mp3"
    // to "11 concert.mp3".
    QStringList ten;
    for (int i = 0; i < 11; ++i) {
        ten << QStringLiteral("0:%1.000").arg(i, 2, 10, QLatin1Char('0'))
            << (i == 10 ? end : QStringLiteral("0:%1.000").arg(i + 1, 2, 10, QLatin1Char('0')))
            << QStringLiteral("%1 concert.mp3").arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    // With ten pieces or more {n} is padded to the width of the count, so the names sort in
    // playing order. The rows with fewer pieces show the number unpadded.
    QTest::newRow("every second: eleven pieces, two digits")
        << "pauses.mp3" << QStringList{"--split-every", "1000", "concert.mp3", "--name", "{n} {source}"} << ten;
    // A length beyond the recording's leaves no place to cut at. That is no error: the one piece
    // is the whole source.
    QTest::newRow("every length or more: one piece")
        << "pauses.mp3" << QStringList{"--split-every", "1:00", "concert.mp3"}
        << QStringList{"0:00.000", end, "Split - concert - 1.mp3"};
    // Neither out nor out/pieces exists before the run, so this row also shows that the whole
    // chain of output folders is made.
    QTest::newRow("a CBR source with a tag, into a folder")
        << "id3v2_large.mp3" << QStringList{"--split-at", "700", "concert.mp3", "--output-dir", "out/pieces"}
        << QStringList{"0:00.000", "0:00.700", "out/pieces/Split - concert - 1.mp3", "0:00.700", end,
                       "out/pieces/Split - concert - 2.mp3"};
    // Pieces of 250 ms hold few frames each, so nearly all of a piece lies close to one of its
    // cuts. The fifth piece takes what is left behind the first full second.
    QTest::newRow("every 250 ms of an MPEG 1 VBR source")
        << "vbr_xing.mp3" << QStringList{"--split-every", "250", "concert.mp3"}
        << QStringList{"0:00.000", "0:00.250", "Split - concert - 1.mp3", "0:00.250", "0:00.500",
                       "Split - concert - 2.mp3", "0:00.500", "0:00.750", "Split - concert - 3.mp3",
                       "0:00.750", "0:01.000", "Split - concert - 4.mp3", "0:01.000", end,
                       "Split - concert - 5.mp3"};
    // The first piece is a single sample, so its start and end both print as 0:00.000. At 44100
    // Hz, 22050 samples are 0:00.500, and 44101 are 1000.02 ms, printed as 0:01.000; the
    // milliseconds hide the odd sample, which checkExactPieces counts.
    QTest::newRow("at places in samples")
        << "cbr.mp3" << QStringList{"--split-at", "1smp,22050smp,44101smp", "concert.mp3"}
        << QStringList{"0:00.000", "0:00.000", "Split - concert - 1.mp3", "0:00.000", "0:00.500",
                       "Split - concert - 2.mp3", "0:00.500", "0:01.000", "Split - concert - 3.mp3",
                       "0:01.000", end, "Split - concert - 4.mp3"};
    // A source without tags gives its file name as the title, with the piece's number of the
    // count: "concert (1/2)". The slash cannot stand in a file name and becomes a hyphen there.
    QTest::newRow("titles in the names")
        << "pauses.mp3" << QStringList{"--split-at", "5000", "concert.mp3", "--name", "{title}"}
        << QStringList{"0:00.000", "0:05.000", "concert (1-2).mp3", "0:05.000", end, "concert (2-2).mp3"};
    // The cuts lie in the middle of the pauses: 2.0 to 3.0 s gives 2.5, 4.2 to 4.8 gives 4.5 and
    // 7.6 to 9.0 gives 8.3. The expected 2.499 and 8.296 are where the search puts them to the
    // millisecond, so a change of the search's step moves these numbers.
    QTest::newRow("by silence") << "pauses.mp3"
                                << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5",
                                               "--min-length", "0"}
                                << QStringList{"0:00.000", "0:02.499", "Split - concert - 1.mp3",
                                               "0:02.499", "0:04.500", "Split - concert - 2.mp3",
                                               "0:04.500", "0:08.296", "Split - concert - 3.mp3",
                                               "0:08.296", end, "Split - concert - 4.mp3"};
    // The same three pauses, but a piece must last 3 s. The cut at 2.499 would leave a first piece
    // of 2.5 s and the one at 8.296 a last piece of about 2 s, so both are dropped and the one at
    // 4.500 remains.
    QTest::newRow("by silence, short pieces joined")
        << "pauses.mp3"
        << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5", "--min-length", "3"}
        << QStringList{"0:00.000", "0:04.500", "Split - concert - 1.mp3", "0:04.500", end,
                       "Split - concert - 2.mp3"};
    // Named by their titles by default.
    QTest::newRow("by a cue sheet") << "pauses.mp3" << QStringList{"--split-cue", "concert.cue"}
                                    << QStringList{"0:00.000", "0:02.493", "1 - Ouverture.mp3",
                                                   "0:02.493", "0:08.293", "2 - Zweite-Seconde.mp3",
                                                   "0:08.293", end, "3 - Finale.mp3"};
    // --name overrides the names by title that a sheet otherwise gives. The places stay those of
    // the sheet, 2.493 and 8.293 s, so the pieces differ from the row before in nothing but their
    // names.
    QTest::newRow("by a cue sheet, named as asked")
        << "pauses.mp3" << QStringList{"--split-cue", "concert.cue", "--name", "Split - {source} - {n}"}
        << QStringList{"0:00.000", "0:02.493", "Split - concert - 1.mp3", "0:02.493", "0:08.293",
                       "Split - concert - 2.mp3", "0:08.293", end, "Split - concert - 3.mp3"};
    // The list holds two bare times. With no title to name a piece by, the default falls back from
    // the number and title to the usual names made of the source.
    QTest::newRow("by a track list without titles: the usual names")
        << "pauses.mp3" << QStringList{"--split-list", "times.txt", "concert.mp3"}
        << QStringList{"0:00.000", "0:05.000", "Split - concert - 1.mp3", "0:05.000", end,
                       "Split - concert - 2.mp3"};
    // Track lists (written by the test as styles.txt and labels.txt): a
    // piece per line, titled by it.
    QTest::newRow("by a track list in every style")
        << "pauses.mp3" << QStringList{"--split-list", "styles.txt", "concert.mp3", "--name", "{n} {title}"}
        << QStringList{"0:00.000", "0:01.000", "1 Intro.mp3", "0:01.000", "0:02.500", "2 Second.mp3",
                       "0:02.500", "0:04.250", "3 Third.mp3", "0:04.250", "0:05.000", "4 Fourth.mp3",
                       "0:05.000", "0:08.300", "5 Fifth.mp3", "0:08.300", end, "6 Sixth.mp3"};
    // The fields of a sheet, and folders made by the pattern.
    QTest::newRow("by a cue sheet, into folders by its fields")
        << "pauses.mp3"
        << QStringList{"--split-cue", "concert.cue", "--name", "{artist}/{album}/{track} {title} {start}-{end} of {total}"}
        << QStringList{"0:00.000", "0:02.493", "Zoé & the Tones/Live à Paris/01 Ouverture 00.00-00.02 of 3.mp3",
                       "0:02.493", "0:08.293", "Zoé & the Tones/Live à Paris/02 Zweite-Seconde 00.02-00.08 of 3.mp3",
                       "0:08.293", end, "Zoé & the Tones/Live à Paris/03 Finale 00.08-00.10 of 3.mp3"};
    // The folder given and the folder in the pattern are joined, out and then concert. {start} is
    // written with a full stop between minutes and seconds, so the piece that starts at 0:03.000
    // is named "2 00.03".
    QTest::newRow("every 3 s into a folder of the pattern, under --output-dir")
        << "pauses.mp3" << QStringList{"--split-every", "0:03", "concert.mp3", "--output-dir", "out", "--name",
                                       "{source}/{n} {start}"}
        << QStringList{"0:00.000", "0:03.000", "out/concert/1 00.00.mp3", "0:03.000", "0:06.000",
                       "out/concert/2 00.03.mp3", "0:06.000", "0:09.000", "out/concert/3 00.06.mp3", "0:09.000",
                       end, "out/concert/4 00.09.mp3"};
    // Labels with equal start and end mark points, so each piece runs on to the next label and the
    // last to the end of the audio. The third line of the file, which starts with a backslash,
    // belongs to the label before it and makes no piece.
    QTest::newRow("by an Audacity label file")
        << "pauses.mp3" << QStringList{"--split-list", "labels.txt", "concert.mp3", "--name", "{n} {title}"}
        << QStringList{"0:00.000", "0:06.250", "1 One.mp3", "0:06.250", end, "2 Two.mp3"};
}

// Each mode: --dry-run lists the pieces, the run makes exactly those files,
// and the pieces joined back are the source's audio.
void TestSplit::modes()
{
    // Runs each row three times over one source: a dry run for the plan, a run whose pieces are
    // decoded against the source, and a run at whole frames whose bytes are compared. The expected
    // lines are built first and serve both as the dry run's answer and as the places for
    // checkExactPieces.
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pieces);

    Workspace work;
    const QByteArray source = work.add(fixtureName, QStringLiteral("concert.mp3"));
    // The sheet and the lists are written for every row, whether it uses them or not. They are in
    // place before the names are recorded, so they do not count as files the run made.
    writeBytes(work.path(QStringLiteral("concert.cue")), sheet(concertSheet(), "\r\n", false));
    // The list mixes ways to write a time: in brackets or bare, before or behind the title, with
    // hours, with fractions of one or two digits, and set off by a hyphen, an en dash (the three
    // escaped bytes), a bar or a colon. The comment line and the blank line must yield no piece.
    writeBytes(work.path(QStringLiteral("styles.txt")),
               "# copied from the notes\r\n\r\n[0:00] Intro\r\n0:00:01 - Second\r\nThird 0:02.5\r\n"
               "(0:04.25) \xe2\x80\x93 Fourth\r\nFifth | [0:05]\r\n0:08.3: Sixth\r\n");
    writeBytes(work.path(QStringLiteral("times.txt")), "0:00\n0:05\n");
    writeBytes(work.path(QStringLiteral("labels.txt")),
               "0.000000\t0.000000\tOne\n6.250000\t6.250000\tTwo\n\\\t100.000000\t2000.000000\n");
    // Recorded after the inputs are written and before the first run, this is the list the dry run
    // has to leave unchanged.
    const QStringList before = work.names();
    const ReferenceFrames frames = referenceFrames(work.path(QStringLiteral("concert.mp3")));

    // Every mode counts in what a gapless decoder plays of the source.
    const qint64 length = decodeGapless(work.path(QStringLiteral("concert.mp3"))).length();
    // Turns each three into the line the dry run should print. The bound i + 2 keeps the reads
    // inside the list, and i / 3 + 1 is the piece's number: the three that starts at index 6 is
    // piece 3.
    QStringList expected;
    for (qsizetype i = 0; i + 2 < pieces.size(); i += 3) {
        const QString to = pieces[i + 1] == u"end" ? clock(length, frames.rate) : pieces[i + 1];
        expected << QStringLiteral("%1\t%2\t%3\t%4").arg(i / 3 + 1).arg(pieces[i], to, pieces[i + 2]);
    }
    // The dry run goes first, while no piece exists yet. After a real run its lines would carry
    // the mark of files to be replaced, and the names below could not show that it wrote nothing.
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    QCOMPARE(dry.err, QByteArray());
    QCOMPARE(dryRunLines(dry.out), expected);
    QCOMPARE(work.names(), before);

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray()); // no progress line: standard error is no terminal
    // The sizes are read from the disk after the run, so the byte count in each "Made" line is
    // held against the file as it stands. The lines have to come in the order of the pieces as
    // well, since the lists are compared whole.
    QStringList made;
    QStringList paths;
    for (qsizetype i = 2; i < pieces.size(); i += 3) {
        paths << work.path(pieces[i]);
        made << QStringLiteral("Made %1 (%2 bytes)").arg(pieces[i]).arg(QFileInfo(work.path(pieces[i])).size());
    }
    // Some modes print further lines, such as the silences found, so the report is reduced to its
    // "Made" lines before the comparison.
    QStringList printed = QString::fromUtf8(outcome.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    printed.removeIf([](const QString &line) { return !line.startsWith(u"Made "); });
    QCOMPARE(printed, made);
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, expected);
    // Read again after the run: the source has to be the same to the byte as when it was put into
    // the workspace.
    QCOMPARE(readBytes(work.path(QStringLiteral("concert.mp3"))), source);

    // At whole frames, the same pieces hold the source's frames (a piece of
    // a sample has no frame of its own).
    if (pieces.contains(u"0:00.000") && pieces.count(QStringLiteral("0:00.000")) > 2)
        return;
    // The pieces of the first run are removed so that the next run has to make each file anew.
    // Left in place, an old piece could stand in for one that the run at whole frames failed to
    // write.
    for (const QString &path : paths)
        QFile::remove(path);
    const Outcome atFrames = work.run(arguments + QStringList{QStringLiteral("--whole-frames")});
    QCOMPARE(atFrames.status, 0);
    checkBytesJoinBack(source, work.path(QStringLiteral("concert.mp3")), paths);
}

void TestSplit::whatNoPieceHolds_data()
{
    // Each row gives the text of one sheet or list. The pieces need not touch each other, unlike
    // in modes_data: what lies between them is expected to be reported through the last column.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("text");     // the sheet or list, written as given.txt
    QTest::addColumn<QStringList>("pieces");  // from, to and name of each; "end" for the end of the audio
    QTest::addColumn<QStringList>("said");    // lines standard output holds

    const QString end = QStringLiteral("end");
    // Both tracks have an INDEX 00 before their INDEX 01. Pieces start at INDEX 01, so track 1
    // starts at 1 s and leaves the first second out, while the second from 4 to 5 s, the pregap of
    // track 2, stays with track 1.
    const QByteArray hidden = "FILE \"concert.mp3\" MP3\nTRACK 01 AUDIO\n TITLE One\n INDEX 00 00:00:00\n"
                              " INDEX 01 00:01:00\nTRACK 02 AUDIO\n TITLE Two\n INDEX 00 00:04:00\n INDEX 01 00:05:00\n";
    // The stretch before track 1 is reported with its length and with the option that would keep
    // it. The pregap of track 2 calls for no word, since it is inside a piece.
    QTest::newRow("a hidden track before track 1, a pregap with the track before")
        << QStringList{"--split-cue", "given.txt"} << hidden
        << QStringList{"0:01.000", "0:05.000", "1 - One.mp3", "0:05.000", end, "2 - Two.mp3"}
        << QStringList{"0:00.000 to 0:01.000 before track 1 is in no piece (0:01.000); --keep-lead-in keeps it as "
                       "piece 0"};
    // The kept stretch is numbered 0, so the tracks keep their own numbers 1 and 2. It has no
    // title in the sheet and is named after the source, counted as 0 of 2, and with nothing left
    // out the report has no such line.
    QTest::newRow("... kept as piece 0")
        << QStringList{"--split-cue", "given.txt", "--keep-lead-in"} << hidden
        << QStringList{"0:00.000", "0:01.000", "0 - concert (0-2).mp3", "0:01.000", "0:05.000", "1 - One.mp3",
                       "0:05.000", end, "2 - Two.mp3"}
        << QStringList{};
    // A region label ends its own piece: A runs from 1 to 3 s and leaves 3 to 4 s out. B has equal
    // start and end, so it is a point and runs on to the next label at 6 s. Its decimal commas
    // show that both ways of writing a fraction are read.
    QTest::newRow("region labels")
        << QStringList{"--split-list", "given.txt", "concert.mp3"} << QByteArray("1.0\t3.0\tA\n4,0\t4,0\tB\n6.0\t8.0\tC\n")
        << QStringList{"0:01.000", "0:03.000", "1 - A.mp3", "0:04.000", "0:06.000", "2 - B.mp3", "0:06.000",
                       "0:08.000", "3 - C.mp3"}
        << QStringList{"0:00.000 to 0:01.000 before the first label (line 1) is in no piece (0:01.000); "
                       "--keep-lead-in keeps it as piece 0",
                       "0:03.000 to 0:04.000 between the labels of lines 1 and 2 is in no piece (0:01.000)"};
    // With --list-lengths each time is how long a song lasts, so the second starts after the
    // first's 2 s. The last piece runs to the end of the audio whatever its stated 3 s say. The
    // numbers "1." and "2." are taken off the titles, as the name adds its own.
    QTest::newRow("a header, numbered titles, lengths")
        << QStringList{"--split-list", "given.txt", "concert.mp3", "--list-lengths"}
        << QByteArray("Tracklist:\n1. Intro 0:02\n2. Song 0:03\n")
        << QStringList{"0:00.000", "0:02.000", "1 - Intro.mp3", "0:02.000", end, "2 - Song.mp3"}
        << QStringList{"given.txt: line 1, above the first line with a time, was skipped"};
    // The longest name is 255 bytes. "1 - " takes 4 of them and ".mp3" another 4, which leaves 247
    // of the 300 letters.
    const QByteArray longTitle(300, 'x');
    QTest::newRow("a title longer than a name")
        << QStringList{"--split-list", "given.txt", "concert.mp3"} << "0:00 " + longTitle + "\n0:05 B\n"
        << QStringList{"0:00.000", "0:05.000", "1 - " + QString(247, QLatin1Char('x')) + ".mp3", "0:05.000", end,
                       "2 - B.mp3"}
        << QStringList{"The name of piece 1 was shortened to 255 bytes, the most a file name may hold; the title in "
                       "its tag is whole"};
}

// What lies before the first track, or between region labels, is in no
// piece, and each run says so (the stretch before can be kept as piece 0);
// a title too long for a name shortens the name, and says so, its tag
// whole.
void TestSplit::whatNoPieceHolds()
{
    // Each row is run dry and then for real with the same expectations about the report. The
    // pieces are then decoded one by one, since checkExactPieces asks for pieces that follow each
    // other without a gap, which these do not.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, said);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    writeBytes(work.path(QStringLiteral("given.txt")), text);
    const qint64 length = decodeGapless(work.path(QStringLiteral("concert.mp3"))).length();
    const long rate = referenceFrames(work.path(QStringLiteral("concert.mp3"))).rate;
    QStringList expected;
    QStringList paths;
    // Unlike the loop in modes, this also collects the paths, because later the pieces are opened
    // by index together with their expected lines.
    for (qsizetype i = 0; i + 2 < pieces.size(); i += 3) {
        const QString to = pieces[i + 1] == u"end" ? clock(length, rate) : pieces[i + 1];
        expected << QStringLiteral("%1\t%2\t%3\t%4").arg(i / 3 + 1).arg(pieces[i], to, pieces[i + 2]);
        paths << work.path(pieces[i + 2]);
    }
    // The dry run comes first, so its lines carry no mark of files to be replaced, and the real
    // run must then say the same about what is left out.
    for (const bool dry : {true, false}) {
        const Outcome outcome = work.run(arguments + (dry ? QStringList{QStringLiteral("--dry-run")} : QStringList{}));
        QVERIFY2(outcome.status == 0, outcome.err.constData());
        QCOMPARE(outcome.err, QByteArray());
        const QStringList lines = QString::fromUtf8(outcome.out).split(QLatin1Char('\n'));
        // Each line is looked for whole among the lines of the output, so a report that merely
        // contains the words in a longer sentence does not pass.
        for (const QString &line : said)
            QVERIFY2(lines.contains(line), outcome.out.constData());
        // Works in both directions: a row that expects a stretch left out must see the phrase, and
        // a row that expects none, such as the one that keeps the lead-in, must not.
        QCOMPARE(outcome.out.contains(" is in no piece"), !said.filter(QStringLiteral(" is in no piece")).isEmpty());
        if (dry) {
            // The first column is cut from both lists before they are compared. The expected lines
            // are numbered from 1 by their index, which is not the number a kept lead-in has in
            // its name.
            QStringList listed = dryRunLines(outcome.out);
            // The number column counts the lines.
            for (QString &line : listed)
                line = line.section(QLatin1Char('\t'), 1);
            QStringList wanted = expected;
            for (QString &line : wanted)
                line = line.section(QLatin1Char('\t'), 1);
            QCOMPARE(listed, wanted);
        }
    }
    // Each piece is the source's samples from its place to its end, the
    // stretches between left out (the places are whole seconds here).
    const GaplessDecode source = decodeGapless(work.path(QStringLiteral("concert.mp3")), referenceDecoder());
    // The same exception as in checkExactPieces: equality to the bit holds with the AVX decoder,
    // except for mono at the rates of MPEG 2. Otherwise the length alone is compared here.
    const bool exactly = referenceDecoder() && !(source.channels == 1 && source.rate <= 24000);
    for (qsizetype k = 0; k < paths.size(); ++k) {
        const GaplessDecode piece = decodeGapless(paths[k], referenceDecoder());
        // Whole seconds turn into samples without rounding: 0:05.000 at 22050 Hz is 5000 * 22050 /
        // 1000 = 110250. Places with odd milliseconds would be cut off by the division and miss
        // the real sample, so new rows should keep to whole seconds.
        const qint64 from = dryRunMs(expected[k], 1) * rate / 1000;
        const qint64 to = pieces[k * 3 + 1] == u"end" ? length : dryRunMs(expected[k], 2) * rate / 1000;
        QCOMPARE(piece.length(), to - from);
        if (exactly)
            QVERIFY2(piece.samples == source.span(from, to), qPrintable(paths[k]));
    }
    // The first piece carries what the special rows are about. Its tag holds the title of 300
    // letters although the name was shortened, and a kept lead-in is track 0 of 2, so the total
    // counts the tracks and not the files.
    TagLib::MPEG::File first(QFile::encodeName(paths.first()).constData(), false);
    QVERIFY(first.hasID3v2Tag());
    if (text.contains(QByteArray(300, 'x')))
        QCOMPARE(QString::fromStdString(first.ID3v2Tag()->title().to8Bit(true)), QString(300, QLatin1Char('x')));
    else if (arguments.contains(u"--keep-lead-in"))
        QCOMPARE(QString::fromStdString(first.ID3v2Tag()->frameListMap()["TRCK"].front()->toString().to8Bit(true)),
                 QStringLiteral("0/2"));
}

// The status column tells the two kinds of refusal apart: 1 when some sources were split or tried
// and one failed, 2 when the command itself is wrong and nothing was begun.
void TestSplit::severalSources_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("made");  // the pieces, beside the sources
    QTest::addColumn<QString>("error");     // a part of what standard error says

    // Two different recordings, so each one's pieces can be told from the other's by decoding
    // them, not just by their names.
    const QStringList both{"one.mp3", "two.mp3"};
    QTest::newRow("each source its pieces")
        << QStringList{"--split-parts", "2"} + both << 0
        << QStringList{"Split - one - 1.mp3", "Split - one - 2.mp3", "Split - two - 1.mp3", "Split - two - 2.mp3"}
        << QString();
    // The second name starts with the first, which makes the pieces "Split - one - 1" and "Split -
    // one copy - 1" easy to confuse by prefix. Both copies must give the same four pieces.
    QTest::newRow("by silence")
        << QStringList{"--split-silence", "--min-silence", "0.5", "--min-length", "0", "one.mp3", "one copy.mp3"}
        << 0
        << QStringList{"Split - one - 1.mp3", "Split - one - 2.mp3", "Split - one - 3.mp3", "Split - one - 4.mp3",
                       "Split - one copy - 1.mp3", "Split - one copy - 2.mp3", "Split - one copy - 3.mp3",
                       "Split - one copy - 4.mp3"}
        << QString();
    // The failing source stands in the middle, so the row shows that the one behind it is still
    // split and not just the one before.
    QTest::newRow("a source that fails is named, the others go on")
        << QStringList{"--split-parts", "2", "one.mp3", "text.mp3", "two.mp3"} << 1
        << QStringList{"Split - one - 1.mp3", "Split - one - 2.mp3", "Split - two - 1.mp3", "Split - two - 2.mp3"}
        << QStringLiteral("1 of 3 sources could not be split: text.mp3");
    // Without {source} in the pattern both sources ask for 1.mp3 and 2.mp3. The first keeps the
    // names and its pieces are made, the second is refused, and the status is 1.
    QTest::newRow("names two sources would share: the second left out before a piece is written")
        << QStringList{"--split-parts", "2", "--name", "{n}"} + both << 1 << QStringList{"1.mp3", "2.mp3"}
        << QStringLiteral("the pieces of one.mp3 and of two.mp3 would both be named");
    // ONE.mp3 is a copy the test makes for this row. On a disk where letter case does not count,
    // "1 one.mp3" and "1 ONE.mp3" would be one file, so the names are treated as equal everywhere.
    QTest::newRow("a name that differs only in case is the same name")
        << QStringList{"--split-parts", "2", "--name", "{n} {source}"} + QStringList{"one.mp3", "ONE.mp3"} << 1
        << QStringList{"1 one.mp3", "2 one.mp3"} << QStringLiteral("would both be named");
    QTest::newRow("one sheet cannot be written of several")
        << QStringList{"--split-parts", "2", "--write-cue", "all.cue"} + both << 2 << QStringList{}
        << QStringLiteral("--write-cue writes the sheet of one SOURCE");
    QTest::newRow("modes of one source take one") << QStringList{"--split-at", "1000"} + both << 2 << QStringList{}
                                                  << QStringLiteral("--split-at needs exactly one SOURCE file");
    // A value that does not depend on the source is checked before the sources are looked at. With
    // two sources the message and its hint still appear once.
    QTest::newRow("a bad value is said once, nothing done")
        << QStringList{"--split-parts", "0"} + both << 2 << QStringList{} << QStringLiteral("--split-parts");
}

// --split-every, --split-parts, --split-chapters and --split-silence take
// several sources: each is planned and checked before a piece is written,
// one that fails is named and the others still run, and the status says one
// failed.
void TestSplit::severalSources()
{
    // Holds one run against the row's status, message and list of files, then checks the sound of
    // the pieces source by source. Pieces with other names than the usual ones are not decoded
    // here.
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, made);
    QFETCH(QString, error);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("one.mp3"));
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("one copy.mp3"));
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("two.mp3"));
    work.add(QStringLiteral("text.mp3"), QStringLiteral("text.mp3"));
    // Recorded before ONE.mp3 is added: this list is later used to find the sources among the
    // arguments and to match their pieces by name.
    const QStringList sources = work.names();
    // Made in the one row that needs it and from one.mp3, so the two names hold the same bytes and
    // differ in letter case alone.
    if (arguments.contains(u"ONE.mp3"))
        QVERIFY(QFile::copy(work.path(QStringLiteral("one.mp3")), work.path(QStringLiteral("ONE.mp3"))));
    const QStringList before = work.names();

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, status);
    QVERIFY2(QString::fromUtf8(outcome.err).contains(error), outcome.err.constData());
    if (error.isEmpty())
        QCOMPARE(outcome.err, QByteArray());
    // The bad value is said once, not once a source.
    QCOMPARE(QString::fromUtf8(outcome.err).count(u"Try 'mp3parvane --help'"), status == 2 ? 1 : 0);

    // The run may add the listed pieces and nothing else, so a half-written or unexpected file of
    // any name makes the lists differ. Sorting puts the new names where the workspace's listing
    // has them.
    QStringList expected = before + made;
    expected.sort();
    QCOMPARE(work.names(), expected);

    // Each source's pieces play its stretches exactly, one after another.
    for (const QString &source : sources) {
        // The four characters ".mp3" are dropped to get the stem. The prefix used below goes on
        // with " - " after it, so for "one" it matches "Split - one - 1.mp3" but not "Split - one
        // copy - 1.mp3".
        const QString stem = source.chopped(4);
        QStringList pieces;
        for (const QString &name : made) {
            if (name.startsWith(QStringLiteral("Split - %1 - ").arg(stem)))
                pieces << work.path(name);
        }
        if (pieces.isEmpty())
            continue;
        // Leaves the mode and its options with all sources taken out; adding the one in question
        // gives the plan of that source alone. Its places must be those the shared run used.
        QStringList alone;
        for (const QString &argument : arguments) {
            if (!sources.contains(argument))
                alone << argument;
        }
        const Outcome dry = work.run(alone + QStringList{source, QStringLiteral("--dry-run")});
        QCOMPARE(dry.status, 0);
        checkExactPieces(work.path(source), pieces, dryRunLines(dry.out));
    }
}

// The rows differ in what the division leaves over. A number of pieces that divides the length
// evenly would not show where the remainder goes.
void TestSplit::equalParts_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<int>("count");

    QTest::newRow("three parts") << "pauses.mp3" << 3;
    QTest::newRow("eleven parts of an MPEG 1 VBR source, a remainder") << "vbr_xing.mp3" << 11;
    QTest::newRow("four parts, a remainder of two samples") << "cbr.mp3" << 4;
    QTest::newRow("two parts of MPEG 2 mono") << "vbr22k_mono.mp3" << 2;
    QTest::newRow("one part") << "cbr.mp3" << 1;
}

// --split-parts N: N pieces of length / N samples each, the last with what
// the division leaves, each its stretch of the source to the sample.
void TestSplit::equalParts()
{
    // Works out the expected plan from the decoded length alone. For 66150 samples in 4 parts each
    // is 66150 / 4 = 16537, which adds up to 66148, so the last part has 16539 and the others
    // 16537.
    QFETCH(QString, fixtureName);
    QFETCH(int, count);

    Workspace work;
    work.add(fixtureName, QStringLiteral("talk.mp3"));
    const GaplessDecode source = decodeGapless(work.path(QStringLiteral("talk.mp3")));
    QVERIFY(source.length() > count);
    const qint64 each = source.length() / count;
    QStringList expected;
    QStringList paths;
    for (int k = 0; k < count; ++k) {
        // The number is two digits wide from ten pieces on, as the program pads it: the eleven
        // parts are named 01 to 11, the others 1 to at most 4.
        const QString name = QStringLiteral("Split - talk - %1.mp3").arg(k + 1, count > 9 ? 2 : 1, 10, QLatin1Char('0'));
        expected << QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(k + 1)
                        .arg(clock(k * each, source.rate), clock(k + 1 == count ? source.length() : (k + 1) * each, source.rate),
                             name);
        paths << work.path(name);
    }
    const QStringList arguments = {QStringLiteral("--split-parts"), QString::number(count), QStringLiteral("talk.mp3")};
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    QCOMPARE(dryRunLines(dry.out), expected);
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    checkExactPieces(work.path(QStringLiteral("talk.mp3")), paths, expected);
    // The last piece is left out because it is longer by the remainder; checkExactPieces has
    // already shown that all of them together make up the source.
    for (int k = 0; k + 1 < count; ++k)
        QCOMPARE(decodeGapless(paths[k]).length(), each);
}

void TestSplit::wholeFramePieces_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("mode");
    // What each piece's header frame is called: "Info" for frames of one
    // bitrate (whose sizes differ by the padding byte), "Xing" for more.
    QTest::addColumn<QByteArray>("header");

    // Frames of one bitrate make the header frame's name "Info", and the pieces must keep that
    // name although their frames differ in size by a byte.
    QTest::newRow("CBR every half second") << "cbr.mp3" << QStringList{"--split-every", "500"} << QByteArray("Info");
    QTest::newRow("VBR with a Xing frame, at two places")
        << "vbr_xing.mp3" << QStringList{"--split-at", "300,700"} << QByteArray("Xing");
    // A source without a header frame of its own still gives pieces that have one, and it is
    // called "Xing" because the bitrates vary. Its delay and padding are then taken as 0.
    QTest::newRow("VBR without one, three parts")
        << "vbr_noxing.mp3" << QStringList{"--split-parts", "3"} << QByteArray("Xing");
    QTest::newRow("MPEG 2 mono VBR") << "vbr22k_mono.mp3" << QStringList{"--split-every", "400"} << QByteArray("Xing");
    QTest::newRow("a large tag in front") << "id3v2_large.mp3" << QStringList{"--split-at", "500"} << QByteArray("Info");
}

// At whole frames, each piece states its own length: an Info frame that
// counts the frames libmpg123 finds in the piece, the source's delay in
// the first piece alone and its padding in the last alone, so that a
// gapless decoder plays what the piece's frames hold less its own delay
// and what the tag says; its name and its LAME tag say whether the piece's
// frames are of one bitrate.
void TestSplit::wholeFramePieces()
{
    // Reads each piece twice, by its own header frame and by libmpg123, and asks that the two
    // agree; the sum over the pieces must then be the source's count. The pattern {n} gives short
    // names that sort in playing order.
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, mode);
    QFETCH(QByteArray, header);

    Workspace work;
    const QByteArray source = work.add(fixtureName, QStringLiteral("song.mp3"));
    // The delay and padding of the source, to be found again at the outer edges of the first and
    // last piece. The qMax with 0 below covers a source that has no such values.
    const InfoFrameBytes sourceInfo = findInfoFrame(source);
    const qint64 sourceFrames = qint64(referenceFrames(work.path(QStringLiteral("song.mp3"))).offsets.size());
    const Outcome outcome = work.run(mode + QStringList{QStringLiteral("song.mp3"), QStringLiteral("--whole-frames"),
                                                        QStringLiteral("--name"), QStringLiteral("{n}")});
    QCOMPARE(outcome.status, 0);
    // What is left of the workspace after the source and the config folder are taken out are the
    // pieces. They are sorted as text, which is playing order as long as the numbers have the same
    // width.
    QStringList names = work.names();
    names.removeAll(QStringLiteral("song.mp3"));
    names.removeAll(QStringLiteral("config"));
    names.sort();
    QVERIFY2(names.size() >= 2, qPrintable(names.join(u' ')));

    qint64 frames = 0;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString path = work.path(names[k]);
        const InfoFrameBytes own = findInfoFrame(readBytes(path));
        QVERIFY2(own.at >= 0, qPrintable(names[k]));
        const ReferenceFrames found = referenceFrames(path);
        const qint64 count = qint64(found.offsets.size());
        QVERIFY(count > 0);
        QCOMPARE(own.frames, count);
        // A cut in the middle has neither encoder delay before it nor padding behind it, so a
        // piece says 0 there. With one list of pieces the first takes the delay, the last the
        // padding.
        const int delay = k == 0 ? qMax(0, sourceInfo.delay) : 0;
        const int padding = k + 1 == names.size() ? qMax(0, sourceInfo.padding) : 0;
        QCOMPARE(own.delay, delay);
        QCOMPARE(own.padding, padding);
        // The LAME tag's method says what the name says.
        QCOMPARE(own.name, header);
        // Ties the two statements of the tag together: methods 1 and 8 have to appear exactly when
        // the header is named "Info". A piece whose name and method disagree fails whichever of
        // the two is wrong.
        QCOMPARE(own.method == 1 || own.method == 8, header == "Info");
        // All samples the piece's frames hold, as every frame of a stream has the same number of
        // them: 20 frames of 1152 hold 23040.
        const qint64 all = count * found.samples.front();
        const GaplessDecode played = decodeGapless(path);
        QVERIFY(played.opened);
        // A decoder starts 529 samples late, so it drops those on top of the delay and wins them
        // back from the padding. With 23040 samples, delay 576 and padding 1000: min(23040, 22569)
        // - 576 - 529 = 21464, which is 23040 - 576 - 1000. With padding 0 the frames have nothing
        // to give back and 529 samples are lost, which the minimum expresses.
        QCOMPARE(played.length(), qMin(all, all - padding + 529) - delay - 529);
        frames += count;
    }
    // No frame may be dropped or doubled at a cut. The header frames the program adds are not
    // counted, since the source's count has none of them either.
    QCOMPARE(frames, sourceFrames);
}

void TestSplit::chapters_data()
{
    // Each chapter as "id|start ms|title", in the tag's order, ending 1 s
    // after its start; or "id|start ms|title|end ms".
    QTest::addColumn<QStringList>("frames");
    // The order of this list decides the order of the pieces, not the order in which the chapters
    // stand in the tag. An empty list leaves the table out of the tag.
    QTest::addColumn<QStringList>("table");  // the top CTOC's children; none: no CTOC
    // From, to and name of each piece, "end" for the end of the audio; or
    // one text alone: the split is refused, saying it.
    QTest::addColumn<QStringList>("pieces");

    const QString end = QStringLiteral("end");
    // Each chapter ends 1 s after it starts, yet the pieces run to the next start: the first lasts
    // 4 s and the second goes to the end. The chapters' own ends do not bound the pieces.
    QTest::newRow("two chapters") << QStringList{"ch1|0|Opening", "ch2|4000|Closing"} << QStringList{"ch1", "ch2"}
                                  << QStringList{"0:00.000", "0:04.000", "1 Opening.mp3", "0:04.000", end,
                                                 "2 Closing.mp3"};
    // The tag holds the third chapter first, and the table puts them in order. The middle one has
    // no title, so its piece is named after the source with its number of the count, "book (2-3)".
    QTest::newRow("three, one without a title, in the table's order")
        << QStringList{"c3|6000|Three", "c1|0|One", "c2|2500|"} << QStringList{"c1", "c2", "c3"}
        << QStringList{"0:00.000", "0:02.500", "1 One.mp3", "0:02.500", "0:06.000", "2 book (2-3).mp3",
                       "0:06.000", end, "3 Three.mp3"};
    // Chapter x is in the tag but not in the table, so it cuts nothing: A runs on to the start of
    // B at 3 s, and x, at 5 s, falls inside B.
    QTest::newRow("a chapter the table leaves out")
        << QStringList{"a|0|A", "x|5000|Extra", "b|3000|B"} << QStringList{"a", "b"}
        << QStringList{"0:00.000", "0:03.000", "1 A.mp3", "0:03.000", end, "2 B.mp3"};
    QTest::newRow("no table: by their starts") << QStringList{"b|5000|B", "a|0|A"} << QStringList{}
                                               << QStringList{"0:00.000", "0:05.000", "1 A.mp3", "0:05.000", end,
                                                              "2 B.mp3"};
    // 2506 ms is sample 110514.6 at 44.1 kHz: the second piece starts at
    // 2505.99 ms, and the chapter before ends within it.
    QTest::newRow("chapters off a sample")
        << QStringList{"z|0|Z", "a|1506|A", "b|2506|B"} << QStringList{"z", "a", "b"}
        << QStringList{"0:00.000", "0:01.506", "1 Z.mp3", "0:01.506", "0:02.506", "2 A.mp3", "0:02.506", end,
                       "3 B.mp3"};
    // As chapters are usually written: each ends where the next starts, and
    // none of them belongs to the piece of the other.
    QTest::newRow("chapters that meet") << QStringList{"one|0|One|4000", "two|4000|Two|10300"}
                                        << QStringList{"one", "two"}
                                        << QStringList{"0:00.000", "0:04.000", "1 One.mp3", "0:04.000", end,
                                                       "2 Two.mp3"};
    // Two chapters at 2 s would leave a piece of no length between them. The single text in the
    // last column marks the row as a refusal.
    QTest::newRow("two chapters at one start")
        << QStringList{"c1|0|One", "c2|2000|Two", "c3|2000|Three", "c4|6000|Four"} << QStringList{"c1", "c2", "c3", "c4"}
        << QStringList{"cannot split book.mp3: chapter c3 (Three) starts at 0:02.000, not after chapter c2 (Two) "
                       "(0:02.000): the chapters must follow one another"};
}

// --split-chapters: a piece per chapter of the source's own tag, in the
// order of its table of contents, titled by the chapter; no piece carries
// the whole source's chapters.
void TestSplit::chapters()
{
    // Writes the chapters into the recording with TagLib, splits it, and reads them back from each
    // piece. A row with one text in place of the pieces takes the short way: both runs must
    // refuse.
    QFETCH(QStringList, frames);
    QFETCH(QStringList, table);
    QFETCH(QStringList, pieces);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("book.mp3"));
    {
        // The braces end the life of the TagLib object, and with it its hold on the file, before
        // the program opens the recording.
        TagLib::MPEG::File file(QFile::encodeName(work.path(QStringLiteral("book.mp3"))).constData(), false);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        tag->setArtist("Reader");
        for (const QString &chapter : frames) {
            // Empty parts are kept by the split, so "c2|2500|" gives three parts with the last one
            // empty. That stands for a chapter with no title frame at all, not for one with an
            // empty title.
            const QStringList parts = chapter.split(QLatin1Char('|'));
            TagLib::ID3v2::FrameList embedded;
            if (!parts[2].isEmpty()) {
                // The frame passes to the chapter through the list, and the chapter in turn to the
                // tag, which deletes its frames. None of these objects may be deleted here.
                auto *title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
                title->setText(TagLib::String(parts[2].toStdString(), TagLib::String::UTF8));
                embedded.append(title);
            }
            // An end is given in the fourth part or falls one second after the start. The two byte
            // offsets are filled with ones, which in this frame means that the times are to be
            // used instead.
            const uint start = parts[1].toUInt();
            tag->addFrame(new TagLib::ID3v2::ChapterFrame(TagLib::ByteVector(parts[0].toLatin1().constData()), start,
                                                          parts.size() > 3 ? parts[3].toUInt() : start + 1000,
                                                          0xFFFFFFFF, 0xFFFFFFFF, embedded));
        }
        if (!table.isEmpty()) {
            TagLib::ByteVectorList children;
            for (const QString &child : table)
                children.append(TagLib::ByteVector(child.toLatin1().constData()));
            // The table has to be marked as top level to be the one that orders the whole file,
            // and as ordered for its sequence to count.
            auto *toc = new TagLib::ID3v2::TableOfContentsFrame("toc", children);
            toc->setIsTopLevel(true);
            toc->setIsOrdered(true);
            tag->addFrame(toc);
        }
        QVERIFY(file.save(TagLib::MPEG::File::ID3v2));
    }

    const QStringList arguments = {QStringLiteral("--split-chapters"), QStringLiteral("book.mp3"),
                                   QStringLiteral("--name"), QStringLiteral("{n} {title}")};
    // A dry run must not promise what the run then refuses: both have to end with status 1, the
    // same text, no output and no new file.
    if (pieces.size() == 1) {
        // The dry run refuses what the run refuses.
        const QStringList before = work.names();
        for (const QStringList &run : {arguments + QStringList{QStringLiteral("--dry-run")}, arguments}) {
            const Outcome refused = work.run(run);
            QCOMPARE(refused.status, 1);
            QVERIFY2(refused.err.contains(pieces.front().toUtf8()), refused.err.constData());
            QCOMPARE(refused.out, QByteArray());
            QCOMPARE(work.names(), before);
        }
        return;
    }

    // The end of the last piece is where the source's gapless decode ends, not where its last
    // chapter says it does.
    const GaplessDecode source = decodeGapless(work.path(QStringLiteral("book.mp3")));
    QStringList expected;
    QStringList paths;
    for (qsizetype i = 0; i + 2 < pieces.size(); i += 3) {
        const QString to = pieces[i + 1] == u"end" ? clock(source.length(), source.rate) : pieces[i + 1];
        expected << QStringLiteral("%1\t%2\t%3\t%4").arg(i / 3 + 1).arg(pieces[i], to, pieces[i + 2]);
        paths << work.path(pieces[i + 2]);
    }
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    QCOMPARE(dryRunLines(dry.out), expected);
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    checkExactPieces(work.path(QStringLiteral("book.mp3")), paths, expected);
    for (qsizetype k = 0; k < paths.size(); ++k) {
        TagLib::MPEG::File file(QFile::encodeName(paths[k]).constData(), false);
        QVERIFY(file.hasID3v2Tag());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        // The expected title is worked back from the name: what follows the first space, without
        // ".mp3", with hyphens turned back into slashes. "2 book (2-3).mp3" gives "book (2/3)".
        // This works as long as no title in the rows has a hyphen of its own.
        const QString name = paths[k].section(QLatin1Char('/'), -1);
        QCOMPARE(QString::fromStdString(tag->title().to8Bit(true)),
                 name.mid(name.indexOf(QLatin1Char(' ')) + 1).chopped(4).replace(QLatin1Char('-'), QLatin1Char('/')));
        QCOMPARE(QString::fromStdString(tag->artist().to8Bit(true)), QStringLiteral("Reader"));
        // Each piece keeps of the source's chapters what lies inside it, on
        // its own timeline: its own chapter from 0, and none past its end
        // (the last piece's may run to where the source's chapter ends).
        const GaplessDecode decoded = decodeGapless(paths[k]);
        // The piece's length in whole milliseconds, cut off rather than rounded, which the 50 ms
        // allowed below more than cover.
        const qint64 lengthMs = decoded.length() * 1000 / decoded.rate;
        const TagLib::ID3v2::FrameList chapters = tag->frameList("CHAP");
        QVERIFY2(!chapters.isEmpty(), qPrintable(name));
        // Set once a chapter starts at 0. A piece that begins where its chapter begins has to have
        // one there; a rounding slip that left the chapter at 1 ms would show as a failure after
        // the loop.
        bool fromStart = false;
        for (TagLib::ID3v2::Frame *frame : chapters) {
            const auto *chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame *>(frame);
            QVERIFY(chapter);
            fromStart = fromStart || chapter->startTime() == 0;
            // What starts the piece is its own chapter, not a sliver of the
            // one before.
            const TagLib::ID3v2::FrameList titles = chapter->embeddedFrameList("TIT2");
            // A chapter without a title in the source has none to compare, so the check is made
            // where there is one. If a last millisecond of the chapter before were carried over,
            // it would also start at 0 but bear another title than the piece.
            if (chapter->startTime() == 0 && !titles.isEmpty())
                QCOMPARE(QString::fromStdString(titles.front()->toString().to8Bit(true)),
                         QString::fromStdString(tag->title().to8Bit(true)));
            // A chapter has to have a length above zero and to end within the piece, with 50 ms
            // allowed at the end.
            QVERIFY2(chapter->startTime() < chapter->endTime() && chapter->endTime() <= lengthMs + 50,
                     qPrintable(QStringLiteral("%1: a chapter to %2 ms in a piece of %3 ms")
                                    .arg(name)
                                    .arg(chapter->endTime())
                                    .arg(lengthMs)));
        }
        QVERIFY2(fromStart, qPrintable(name));
    }
}

void TestSplit::cueSheets_data()
{
    QTest::addColumn<QByteArray>("sheetBytes");
    QTest::addColumn<QStringList>("sources"); // given after the sheet

    // The first four rows hold the same sheet in two encodings and with two line ends. They must
    // give the same names and tags, so the test needs no column for them.
    QTest::newRow("UTF-8, CR LF") << sheet(concertSheet(), "\r\n", false) << QStringList{};
    QTest::newRow("UTF-8 with a byte-order mark, LF") << sheet(concertSheet(), "\n", false, true) << QStringList{};
    QTest::newRow("Latin-1, CR LF") << sheet(concertSheet(), "\r\n", true) << QStringList{};
    QTest::newRow("Latin-1, LF") << sheet(concertSheet(), "\n", true) << QStringList{};
    QTest::newRow("no FILE, the source given") << sheet(concertSheet(QString()), "\n", false)
                                               << QStringList{"concert.mp3"};
    // The FILE line names a recording that does not exist. The source on the command line takes
    // its place, and the line must not be looked up at all.
    QTest::newRow("the source given over the FILE line")
        << sheet(concertSheet(QStringLiteral("FILE \"elsewhere.wav\" WAVE")), "\n", false)
        << QStringList{"concert.mp3"};
    // The sheet's FILE line is in Latin-1, where é is one byte, while the name on the disk is in
    // UTF-8, where it is two. The file is found if the line is decoded first and the name then
    // written in the file system's way.
    QTest::newRow("Latin-1, the FILE since named in UTF-8")
        << sheet(concertSheet(QStringLiteral("FILE \"Zoé.mp3\" MP3")), "\n", true) << QStringList{};
    // The path goes down into a folder and up again, so it ends beside the sheet. The test makes
    // that folder, since the system looks up each part of a path in turn.
    QTest::newRow("FILE by a path that stays beside the sheet")
        << sheet(concertSheet(QStringLiteral("FILE \"sheets/../concert.mp3\" MP3")), "\n", false) << QStringList{};
    // A sheet elsewhere names no recording outside its folder; SOURCE can.
    QTest::newRow("FILE above the sheet, the source given")
        << sheet(concertSheet(QStringLiteral("FILE \"../concert.mp3\" MP3")), "\n", false)
        << QStringList{"concert.mp3"};
}

// A sheet in any of its encodings and line ends names its tracks' pieces;
// a sheet whose FILE climbs to the recording lies in sheets/, given the
// recording as SOURCE.
void TestSplit::cueSheets()
{
    // Splits with names and a folder given, then compares sound, tags and default names. Which of
    // the special rows is running is read off the bytes of the sheet itself, so the table needs no
    // further column.
    QFETCH(QByteArray, sheetBytes);
    QFETCH(QStringList, sources);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    // The FILE line that climbs one level makes sense in a sheet one folder down, so that row's
    // sheet is written to sheets/live.cue and the others to live.cue.
    const bool inFolder = sheetBytes.contains("\"../concert.mp3\"");
    const QString sheetName = inFolder ? QStringLiteral("sheets/live.cue") : QStringLiteral("live.cue");
    QDir(work.path()).mkdir(QStringLiteral("sheets"));
    writeBytes(work.path(sheetName), sheetBytes);
    // The byte e9 is é in Latin-1, so this matches the one row with the accented FILE name. A
    // second name for the same recording is made for it, as a hard link, so the source can still
    // be compared under concert.mp3.
    if (sheetBytes.contains("Zo\xe9.mp3")) {
        QCOMPARE(::link(QFile::encodeName(work.path(QStringLiteral("concert.mp3"))).constData(),
                        QFile::encodeName(work.path(QStringLiteral("Zoé.mp3"))).constData()),
                 0);
    }

    // {performer} gives the track's own performer or, where it has none, the sheet's. In file
    // names the slash of the second title turns into a hyphen; its tag is checked further down to
    // hold the slash.
    const Outcome outcome = work.run(QStringList{QStringLiteral("--split-cue"), sheetName} + sources
                                     + QStringList{QStringLiteral("--name"), QStringLiteral("{n} {performer} - {title}"),
                                                   QStringLiteral("--output-dir"), QStringLiteral("tracks")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    const QStringList names = {QStringLiteral("tracks/1 Zoé & the Tones - Ouverture.mp3"),
                               QStringLiteral("tracks/2 Guest - Zweite-Seconde.mp3"),
                               QStringLiteral("tracks/3 Zoé & the Tones - Finale.mp3")};
    QStringList paths;
    for (const QString &name : names) {
        QVERIFY2(QFileInfo::exists(work.path(name)), qPrintable(name + QLatin1Char('\n') + QString::fromUtf8(outcome.out)));
        paths << work.path(name);
    }
    // Run without the name and folder options: the plan's times do not depend on them, and
    // checkExactPieces reads nothing else of these lines.
    const Outcome dry = work.run(QStringList{QStringLiteral("--split-cue"), sheetName} + sources
                                 + QStringList{QStringLiteral("--dry-run")});
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));

    // Each piece's tag: its track's title and performer, the sheet's album
    // and performer, its number of the count.
    const QStringList titles = {QStringLiteral("Ouverture"), QStringLiteral("Zweite/Seconde"), QStringLiteral("Finale")};
    const QStringList performers = {QStringLiteral("Zoé & the Tones"), QStringLiteral("Guest"),
                                    QStringLiteral("Zoé & the Tones")};
    for (qsizetype k = 0; k < paths.size(); ++k) {
        TagLib::MPEG::File file(QFile::encodeName(paths[k]).constData(), false);
        QVERIFY(file.hasID3v2Tag());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(QString::fromStdString(tag->title().to8Bit(true)), titles[k]);
        QCOMPARE(QString::fromStdString(tag->artist().to8Bit(true)), performers[k]);
        QCOMPARE(QString::fromStdString(tag->album().to8Bit(true)), QStringLiteral("Live à Paris"));
        // The sheet's performer goes into TPE2, the album artist, on every piece, while the artist
        // follows the track. On the second piece the two differ, "Guest" against the sheet's.
        QCOMPARE(QString::fromStdString(tag->frameListMap()["TPE2"].front()->toString().to8Bit(true)),
                 QStringLiteral("Zoé & the Tones"));
        QCOMPARE(QString::fromStdString(tag->frameListMap()["TRCK"].front()->toString().to8Bit(true)),
                 QStringLiteral("%1/3").arg(k + 1));
    }

    // Without --output-dir the pieces go beside the sheet.
    const Outcome beside = work.run(QStringList{QStringLiteral("--split-cue"), sheetName} + sources
                                    + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(beside.status, 0);
    // The third title needs no change to become a file name, so this check is about the folder
    // alone: joinedName puts the sheet's folder before it, or none for a sheet in the current one.
    const char *third = "3 - Finale.mp3";
    QVERIFY2(dryRunLines(beside.out).value(2).endsWith(joinedName(sheetName, third)),
             beside.out.constData());
}

void TestSplit::sheetsInOtherEncodings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("message"); // on standard error; empty: none

    // russian.cue and russian.txt are in windows-1251.
    const QStringList titles = {QStringLiteral("Вступление"), QStringLiteral("Песня о ветре"),
                                QStringLiteral("Финал")};
    // Two sets of expected names: the titles as meant, and the titles as they come out when their
    // windows-1251 bytes are read as Latin-1. The second is made by that same path, encoding and
    // reading back, rather than typed in. The Cyrillic letters used lie in the upper bytes where
    // Latin-1 and Windows-1252 agree.
    QStringList named;
    QStringList garbled;
    for (qsizetype k = 0; k < titles.size(); ++k) {
        named << QStringLiteral("%1 - %2.mp3").arg(k + 1).arg(titles[k]);
        garbled << QStringLiteral("%1 - %2.mp3").arg(k + 1).arg(QString::fromLatin1(QStringEncoder("windows-1251")(titles[k])));
    }
    // With the encoding named there is nothing to warn of, so standard error must stay empty as
    // well as the names be right.
    QTest::newRow("a sheet, its encoding given")
        << QStringList{"--split-cue", "russian.cue", "--cue-encoding", "windows-1251"} << named << QByteArray();
    // The common short name of the same encoding is accepted too, with the same result.
    QTest::newRow("a sheet, its encoding by another name")
        << QStringList{"--split-cue", "russian.cue", "--cue-encoding", "cp1251"} << named << QByteArray();
    // A wrong guess is not an error: the pieces are made under the misread names, with status 0.
    // The message names the file, the reading used and the option that would correct it.
    QTest::newRow("a sheet read as Latin-1, with a word")
        << QStringList{"--split-cue", "russian.cue"} << garbled
        << QByteArray("mp3parvane: the cue sheet russian.cue is not UTF-8, so it is read as Windows-1252 (Latin-1), but it looks "
                      "like windows-1251: if its titles come out wrong, give --cue-encoding windows-1251\n");
    // --quiet silences the report but not this message, because the misread titles end up in names
    // and tags.
    QTest::newRow("a word even when quiet")
        << QStringList{"--split-cue", "russian.cue", "--quiet"} << garbled
        << QByteArray("it looks like windows-1251");
    // The option works for a track list as it does for a sheet, although its name speaks of a cue.
    QTest::newRow("a track list, its encoding given")
        << QStringList{"--split-list", "russian.txt", "concert.mp3", "--cue-encoding", "windows-1251"} << named
        << QByteArray();
    QTest::newRow("a track list read as Latin-1, with a word")
        << QStringList{"--split-list", "russian.txt", "concert.mp3"} << garbled
        << QByteArray("mp3parvane: the track list russian.txt is not UTF-8, so it is read as Windows-1252 (Latin-1), but it looks "
                      "like windows-1251");
    // One letter outside ASCII says too little to guess by: "à" read in
    // windows-1251 would be a Cyrillic word of its own.
    QTest::newRow("a Latin-1 list with one such letter: no word")
        << QStringList{"--split-list", "french.txt", "concert.mp3"}
        << QStringList{"1 - Retour à Paris.mp3", "2 - Deux.mp3", "3 - Fin.mp3"} << QByteArray();
}

// A sheet or a list in an encoding of another script: read right when its
// encoding is named, read as Latin-1 with a word on what it looks like when
// not.
void TestSplit::sheetsInOtherEncodings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, message);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    // The letters are replaced at the fixed places of concertSheet: 0 and 1 are the sheet's
    // performer and title, 4, 7 and 11 the titles of the tracks. The second track's performer
    // stays plain ASCII.
    QStringList lines = concertSheet();
    lines[0] = QStringLiteral("PERFORMER \"Ансамбль\"");
    lines[1] = QStringLiteral("TITLE \"Концерт в Москве\"");
    lines[4] = QStringLiteral("    TITLE \"Вступление\"");
    lines[7] = QStringLiteral("    TITLE \"Песня о ветре\"");
    lines[11] = QStringLiteral("    TITLE \"Финал\"");
    QStringEncoder windows1251("windows-1251");
    writeBytes(work.path(QStringLiteral("russian.cue")), windows1251(lines.join(QStringLiteral("\r\n"))));
    // The list has the same titles at the same places as the sheet, to the millisecond, so the
    // rows for either share one list of expected names.
    writeBytes(work.path(QStringLiteral("russian.txt")),
               windows1251(QStringLiteral("0:00 Вступление\n0:02.493 Песня о ветре\n0:08.293 Финал\n")));
    // Here the single byte e0 is the one outside ASCII in the file. It makes the file invalid as
    // UTF-8, so it is read as Latin-1, but gives no ground to suspect another script.
    writeBytes(work.path(QStringLiteral("french.txt")), "0:00 Retour \xe0 Paris\n0:02.493 Deux\n0:08.293 Fin\n");

    // --quiet and --dry-run exclude each other, so the option is dropped for the dry run. The
    // message is expected from both runs.
    QStringList dryArguments = arguments;
    dryArguments.removeAll(QStringLiteral("--quiet"));
    const Outcome dry = work.run(dryArguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    QVERIFY2(message.isEmpty() ? dry.err.isEmpty() : dry.err.contains(message), dry.err.constData());
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QVERIFY2(message.isEmpty() ? outcome.err.isEmpty() : outcome.err.contains(message), outcome.err.constData());
    QStringList paths;
    for (const QString &name : names) {
        QVERIFY2(QFileInfo::exists(work.path(name)), qPrintable(name + QLatin1Char('\n') + QString::fromUtf8(outcome.out)));
        paths << work.path(name);
    }
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));
    // The tags carry the titles as read.
    TagLib::MPEG::File second(QFile::encodeName(paths[1]).constData(), false);
    QVERIFY(second.hasID3v2Tag());
    // The name is "2 - ", the title and ".mp3"; four characters off each end leave the title. None
    // of the titles holds a character that a file name cannot, so name and tag agree, misread or
    // not.
    QCOMPARE(QString::fromStdString(second.ID3v2Tag()->title().to8Bit(true)),
             names[1].mid(4).chopped(4));
}

namespace {

// An absent frame and one with empty text give the same empty string, so callers that must tell
// them apart have to check for the tag or the frame themselves. Of several frames with one name
// the first is read.
QString frameText(TagLib::ID3v2::Tag *tag, const char *id)
{
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()[id];
    return frames.isEmpty() ? QString() : QString::fromStdString(frames.front()->toString().to8Bit(true));
}

} // namespace

void TestSplit::tagsOfThePieces_data()
{
    // The titles come in fours for each piece: title, track, artist and album. An empty list
    // stands for pieces without any tag, not for pieces with empty ones.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");  // the pieces' files
    QTest::addColumn<QStringList>("titles"); // their titles, track numbers, artist, album; empty: no tag
    QTest::addColumn<bool>("picture");       // each keeps the source's cover

    // tagged.mp3: "Whole Song" by "Parvane" on "Fixtures", track 3/12, a cover.
    QTest::newRow("the source's tags, each piece's own title and number")
        << "tagged.mp3" << QStringList{"--split-at", "400", "--name", "{performer} - {title}"}
        << QStringList{"Parvane - Whole Song (1-2).mp3", "Parvane - Whole Song (2-2).mp3"}
        << QStringList{"Whole Song (1/2)", "1/2", "Parvane", "Fixtures", "Whole Song (2/2)", "2/2", "Parvane",
                       "Fixtures"}
        << true;
    // A source without tags still gives tagged pieces: the title is made of the file name and the
    // number of the count. Artist and album stay empty instead of being filled with a placeholder.
    QTest::newRow("a source without tags: a tag of their own")
        << "pauses.mp3" << QStringList{"--split-at", "5000"}
        << QStringList{"Split - concert - 1.mp3", "Split - concert - 2.mp3"}
        << QStringList{"concert (1/2)", "1/2", "", "", "concert (2/2)", "2/2", "", ""} << false;
    // long_title.mp3: its ID3v2 title is longer than the ID3v1 tag's 30
    // characters ("A Rather Long Concert Title Th"); the whole one counts.
    QTest::newRow("a title longer than the ID3v1 tag holds")
        << "long_title.mp3" << QStringList{"--split-at", "400", "--name", "{title}"}
        << QStringList{"A Rather Long Concert Title That Runs On (1-2).mp3",
                       "A Rather Long Concert Title That Runs On (2-2).mp3"}
        << QStringList{"A Rather Long Concert Title That Runs On (1/2)", "1/2", "Parvane", "Fixtures",
                       "A Rather Long Concert Title That Runs On (2/2)", "2/2", "Parvane", "Fixtures"}
        << false;
    // With --no-tags the cover goes as well, since the pieces have no ID3v2 tag to hold it. The
    // names fall back on the source's file name.
    QTest::newRow("no tags") << "tagged.mp3" << QStringList{"--split-at", "400", "--no-tags"}
                             << QStringList{"Split - concert - 1.mp3", "Split - concert - 2.mp3"} << QStringList{}
                             << false;
}

// Each piece carries the source's tags (pictures too), with its own title
// ("(n/N)" after the source's) and track number n/N.
void TestSplit::tagsOfThePieces()
{
    // Reads the tags of each piece first and compares the sound afterwards, which shows that a
    // tag, even one with a picture, does not shift where the audio starts.
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    QFETCH(QStringList, titles);
    QFETCH(bool, picture);

    Workspace work;
    work.add(fixtureName, QStringLiteral("concert.mp3"));
    // The rows leave the source out, and it is put behind the mode and its value. A row must
    // therefore start with exactly these two, such as --split-at and its places.
    options.insert(2, QStringLiteral("concert.mp3"));
    const Outcome outcome = work.run(options);
    QCOMPARE(outcome.status, 0);
    QStringList paths;
    for (qsizetype k = 0; k < names.size(); ++k) {
        paths << work.path(names[k]);
        TagLib::MPEG::File file(QFile::encodeName(paths.last()).constData(), false);
        QVERIFY2(file.isValid(), qPrintable(names[k]));
        if (titles.isEmpty()) {
            QVERIFY(!file.hasID3v2Tag());
            continue;
        }
        QVERIFY(file.hasID3v2Tag());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(frameText(tag, "TIT2"), titles[k * 4]);
        QCOMPARE(frameText(tag, "TRCK"), titles[k * 4 + 1]);
        QCOMPARE(frameText(tag, "TPE1"), titles[k * 4 + 2]);
        QCOMPARE(frameText(tag, "TALB"), titles[k * 4 + 3]);
        // Checked for each piece, so the picture has to be in all of them and not just in the
        // first.
        QCOMPARE(!tag->frameListMap()["APIC"].isEmpty(), picture);
    }
    const Outcome dry = work.run(options + QStringList{QStringLiteral("--dry-run")});
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));
}

namespace {

// An ID3v2.4 frame from its name and body, as TagLib keeps a frame it does
// not know.
TagLib::ID3v2::Frame *rawFrame(const char *id, const QByteArray &body)
{
    // Puts a frame together by hand: four letters of name, four bytes of size, two bytes of flags,
    // then the body. The size counts the body alone.
    QByteArray bytes(id);
    const qint64 size = body.size();
    // Each size byte carries 7 bits with the top one clear, the highest group first, as ID3v2.4
    // writes sizes. A body of 200 bytes gives 0, 0, 1, 72, since 128 + 72 = 200; the four bytes
    // used here give 0, 0, 0, 4.
    for (int shift : {21, 14, 7, 0})
        bytes.append(char((size >> shift) & 0x7f));
    bytes.append(2, '\0');
    bytes.append(body);
    return new TagLib::ID3v2::UnknownFrame(TagLib::ByteVector(bytes.constData(), uint(bytes.size())));
}

// The tag takes the frame over and deletes it, so the pointer must not be used or freed after
// addFrame. The frame is added beside others of its name, not in place of them.
void addText(TagLib::ID3v2::Tag *tag, const char *id, const char *text)
{
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(text);
    tag->addFrame(frame);
}

// Writes a TXXX frame, which has a description besides its text. Many of them may stand in one
// tag, told apart by that description.
void addUserText(TagLib::ID3v2::Tag *tag, const char *description, const char *text)
{
    auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(description);
    frame->setText(text);
    tag->addFrame(frame);
}

// The frames that state a length, a place or a loudness of the whole file.
const char *const kWholeFileFrames[] = {"TLEN", "RVA2", "RVAD", "ETCO", "SYLT", "SYTC", "MLLT", "SEEK", "ASPI", "POSS"};

} // namespace

void TestSplit::tagsThatDescribeThePiece_data()
{
    // A row may split into many pieces or cut one; the options start with the mode and its value,
    // as the source is inserted behind them.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");
    // Each piece's chapters, "id start-end" in its own milliseconds, joined
    // by ", "; its table of contents lists the same ids.
    QTest::addColumn<QStringList>("chapters");

    // The source (1.5 s): chapters "one" 0-700 ms and "two" 700-1500 ms.
    QTest::newRow("split at places")
        << QStringList{"--split-at", "500,1000"}
        << QStringList{"Split - concert - 1.mp3", "Split - concert - 2.mp3", "Split - concert - 3.mp3"}
        << QStringList{"one 0-500", "one 0-200, two 200-500", "two 0-500"};
    // The piece runs from 600 to 1200 ms of the source, so chapter "one" keeps its last 100 ms, 0
    // to 100, and "two", from 700 on, becomes 100 to 600.
    QTest::newRow("one piece by time")
        << QStringList{"--split-time", "600-1200", "--output", "piece.mp3"} << QStringList{"piece.mp3"}
        << QStringList{"one 0-100, two 100-600"};
    // The chapter is wider than the piece at both ends and is cut down to it: 100 to 400 ms of the
    // source become 0 to 300.
    QTest::newRow("one piece inside a chapter")
        << QStringList{"--split-time", "100-400", "--output", "piece.mp3"} << QStringList{"piece.mp3"}
        << QStringList{"one 0-300"};
    // The cut lies exactly where one chapter ends and the other starts. Neither piece may keep an
    // empty remnant of the other's chapter.
    QTest::newRow("split where the chapters meet")
        << QStringList{"--split-at", "700"} << QStringList{"Split - concert - 1.mp3", "Split - concert - 2.mp3"}
        << QStringList{"one 0-700", "two 0-800"};
}

// A piece's tag says what is true of the piece: the chapters inside it on
// its own timeline, and nothing of the whole file's length, places or
// loudness; every other frame stays.
void TestSplit::tagsThatDescribeThePiece()
{
    // Fills a tag with frames of three kinds: those that must go, those that must be recomputed
    // and those that must stay. The same tag is used for every row, so the rows differ in the cut
    // alone.
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    QFETCH(QStringList, chapters);

    Workspace work;
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("concert.mp3"));
    {
        TagLib::MPEG::File file(QFile::encodeName(work.path(QStringLiteral("concert.mp3"))).constData(), false);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        addText(tag, "TIT2", "Whole Song");
        addText(tag, "TLEN", "1500");
        // The two loudness values are spelled in capitals and in small letters, as both are met,
        // and must both go. MOOD is the control: a TXXX frame that has nothing to do with loudness
        // has to stay.
        addUserText(tag, "REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
        addUserText(tag, "replaygain_album_peak", "0.98");
        addUserText(tag, "MOOD", "calm");
        // TLEN was added above as proper text, so it is passed over. The others get a body of four
        // arbitrary bytes, since they are to be dropped by their names and not by what they hold.
        for (const char *id : kWholeFileFrames) {
            if (QByteArray(id) != "TLEN")
                tag->addFrame(rawFrame(id, QByteArray("\x01\x02\x03\x04", 4)));
        }
        tag->addFrame(new TagLib::ID3v2::ChapterFrame("one", 0, 700, 0xffffffffu, 0xffffffffu));
        tag->addFrame(new TagLib::ID3v2::ChapterFrame("two", 700, 1500, 0xffffffffu, 0xffffffffu));
        auto *table = new TagLib::ID3v2::TableOfContentsFrame("toc");
        table->setIsTopLevel(true);
        table->setIsOrdered(true);
        table->addChildElement("one");
        table->addChildElement("two");
        tag->addFrame(table);
        // StripOthers leaves the file with the ID3v2 tag alone, so what is later found in the
        // pieces can come from no other tag.
        QVERIFY(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers));
    }
    options.insert(2, QStringLiteral("concert.mp3"));
    const Outcome outcome = work.run(options);
    QVERIFY2(outcome.status == 0, outcome.err.constData());
    for (qsizetype k = 0; k < names.size(); ++k) {
        TagLib::MPEG::File file(QFile::encodeName(work.path(names[k])).constData(), false);
        QVERIFY2(file.hasID3v2Tag(), qPrintable(names[k]));
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        for (const char *id : kWholeFileFrames)
            QVERIFY2(tag->frameList(id).isEmpty(), id);
        // TagLib writes such a frame as its description in brackets and then its text, so "[MOOD]
        // calm" stands for the one frame that may remain.
        QStringList users;
        for (const TagLib::ID3v2::Frame *frame : tag->frameList("TXXX"))
            users << QString::fromStdString(frame->toString().to8Bit(true));
        QCOMPARE(users, QStringList{QStringLiteral("[MOOD] calm")});
        QVERIFY(frameText(tag, "TIT2").startsWith(u"Whole Song"));

        QStringList found;
        QStringList ids;
        for (const TagLib::ID3v2::Frame *frame : tag->frameList("CHAP")) {
            const auto *chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame *>(frame);
            QVERIFY(chapter);
            const TagLib::ByteVector id = chapter->elementID();
            ids << QString::fromLatin1(id.data(), int(id.size()));
            // The chapters are gathered in the order of the tag, and their ids are kept apart for
            // the comparison with the table.
            found << QStringLiteral("%1 %2-%3").arg(ids.last()).arg(chapter->startTime()).arg(chapter->endTime());
        }
        QCOMPARE(found.join(QStringLiteral(", ")), chapters[k]);
        const TagLib::ID3v2::FrameList tables = tag->frameList("CTOC");
        // One table is expected, neither lost nor copied twice; its first and only element is then
        // read below.
        QCOMPARE(tables.size(), 1u);
        QStringList listed;
        for (const TagLib::ByteVector &child :
             dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame *>(tables.front())->childElements())
            listed << QString::fromLatin1(child.data(), int(child.size()));
        // The table must list the chapters that the piece holds, in the same order. An id left in
        // it for a chapter that was cut away would point at nothing.
        QCOMPARE(listed, ids);
    }
}

// A source with only an ID3v1 tag: each piece's ID3v2 tag says all that
// one says (Latin-1 read as such), with its own title and number over it.
void TestSplit::sourceWithOnlyID3v1()
{
    // The recording gets an ID3v1 tag and no other, with two letters outside ASCII. Their way
    // through the program, one byte in, UTF-16 or UTF-8 out, is what the comparison of title and
    // artist proves.
    Workspace work;
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("concert.mp3"));
    {
        TagLib::MPEG::File file(QFile::encodeName(work.path(QStringLiteral("concert.mp3"))).constData(), false);
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
        tag->setTitle(TagLib::String("Test Song \xc4", TagLib::String::Latin1));
        tag->setArtist(TagLib::String("J\xfcrgen", TagLib::String::Latin1));
        tag->setAlbum("Fixtures");
        tag->setYear(2024);
        tag->setGenre("Jazz");
        // Saving the ID3v1 tag while stripping the others makes sure that the program has no
        // second tag to read the same facts from.
        QVERIFY(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
    }
    // An ID3v1 tag is the last 128 bytes of a file. Looking for the single byte there confirms
    // that the tag was written in Latin-1, without which the rest would prove nothing about
    // reading it.
    QVERIFY(readBytes(work.path(QStringLiteral("concert.mp3"))).right(128).contains("J\xfcrgen"));
    const Outcome outcome = work.run({QStringLiteral("--split-at"), QStringLiteral("500,1000"),
                                      QStringLiteral("concert.mp3"), QStringLiteral("--name"), QStringLiteral("{n}")});
    QVERIFY2(outcome.status == 0, outcome.err.constData());
    // Each of the three pieces is read in full, because what the old tag says belongs to all of
    // them: year and genre move into TDRC and TCON, while title and track are the piece's own.
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("%1.mp3").arg(n);
        TagLib::MPEG::File file(QFile::encodeName(work.path(name)).constData(), false);
        QVERIFY2(file.hasID3v2Tag(), qPrintable(name));
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(frameText(tag, "TIT2"), QStringLiteral("Test Song Ä (%1/3)").arg(n));
        QCOMPARE(frameText(tag, "TRCK"), QStringLiteral("%1/3").arg(n));
        QCOMPARE(frameText(tag, "TPE1"), QStringLiteral("Jürgen"));
        QCOMPARE(frameText(tag, "TALB"), QStringLiteral("Fixtures"));
        QCOMPARE(frameText(tag, "TDRC"), QStringLiteral("2024"));
        QCOMPARE(frameText(tag, "TCON"), QStringLiteral("Jazz"));
        // The last piece keeps the ID3v1 tag at its end too.
        QCOMPARE(file.hasID3v1Tag(), n == 3);
    }
}

void TestSplit::tagsGiven_data()
{
    // Eight texts describe each piece, in the order of the column's comment. A year of "0" stands
    // for none, since that is what TagLib gives for a missing one.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");
    // Of each piece: title, track, artist, album, album artist, year,
    // genre, comment.
    QTest::addColumn<QStringList>("tags");

    // tagged.mp3: "Whole Song" by "Parvane" on "Fixtures", track 3/12.
    QTest::newRow("every tag, and the names after them")
        << "tagged.mp3"
        << QStringList{"--split-at", "400", "--tag", "artist=Band", "--tag", "album=Live", "--tag",
                       "albumartist=Various", "--tag", "year=2021", "--tag", "genre=Jazz", "--tag", "comment=Cut by hand",
                       "--tag", "title={n}. {title}", "--tag", "track={track}/{total}", "--name", "{artist}/{album} {year}/{n}"}
        << QStringList{"Band/Live 2021/1.mp3", "Band/Live 2021/2.mp3"}
        << QStringList{"1. Whole Song (1/2)", "01/2", "Band", "Live", "Various", "2021", "Jazz", "Cut by hand",
                       "2. Whole Song (2/2)", "02/2", "Band", "Live", "Various", "2021", "Jazz", "Cut by hand"};
    // An empty value is accepted and leaves the comment empty. {n} in the track gives the bare
    // number, without the count that a piece's own track number has.
    QTest::newRow("a source without tags, the rest its own")
        << "pauses.mp3" << QStringList{"--split-at", "5000", "--tag", "genre=Speech", "--tag", "track={n}", "--tag", "comment="}
        << QStringList{"Split - concert - 1.mp3", "Split - concert - 2.mp3"}
        << QStringList{"concert (1/2)", "1", "", "", "", "0", "Speech", "", "concert (2/2)", "2", "", "", "", "0",
                       "Speech", ""};
    // The tags given win over the sheet's artist, even the second track's own performer. The album
    // artist was not given, so the sheet's stays.
    QTest::newRow("a sheet's tags replaced")
        << "pauses.mp3" << QStringList{"--split-cue", "concert.cue", "--tag", "artist=Other", "--tag", "album=Elsewhere"}
        << QStringList{"1 - Ouverture.mp3", "2 - Zweite-Seconde.mp3", "3 - Finale.mp3"}
        << QStringList{"Ouverture", "1/3", "Other", "Elsewhere", "Zoé & the Tones", "0", "", "",
                       "Zweite/Seconde", "2/3", "Other", "Elsewhere", "Zoé & the Tones", "0", "", "",
                       "Finale", "3/3", "Other", "Elsewhere", "Zoé & the Tones", "0", "", ""};
}

// --tag sets a tag of every piece over what the source and the sheet say;
// the title and the track number with the fields of a name.
void TestSplit::tagsGiven()
{
    // Compares all eight fields in one list, so a failure shows which one is off by its index. The
    // sound is checked at the end, as in the other tests of tags.
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    QFETCH(QStringList, tags);

    Workspace work;
    work.add(fixtureName, QStringLiteral("concert.mp3"));
    writeBytes(work.path(QStringLiteral("concert.cue")), sheet(concertSheet(), "\n", false));
    // A cue sheet names its recording itself, so the source is inserted in the other rows alone.
    if (!options.contains(u"--split-cue"))
        options.insert(2, QStringLiteral("concert.mp3"));
    const Outcome outcome = work.run(options);
    QCOMPARE(outcome.status, 0);
    QStringList paths;
    for (qsizetype k = 0; k < names.size(); ++k) {
        paths << work.path(names[k]);
        TagLib::MPEG::File file(QFile::encodeName(paths.last()).constData(), false);
        QVERIFY2(file.isValid() && file.hasID3v2Tag(), qPrintable(names[k]));
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        // The k-th group of eight: for the second piece these are the texts 8 to 15.
        const QStringList expected = tags.mid(k * 8, 8);
        const QStringList found = {frameText(tag, "TIT2"),
                                   frameText(tag, "TRCK"),
                                   frameText(tag, "TPE1"),
                                   frameText(tag, "TALB"),
                                   frameText(tag, "TPE2"),
                                   QString::number(tag->year()),
                                   QString::fromStdString(tag->genre().to8Bit(true)),
                                   QString::fromStdString(tag->comment().to8Bit(true))};
        QCOMPARE(found, expected);
        // The ID3v1 tag behind the last piece says the same.
        if (k + 1 == names.size() && file.hasID3v1Tag()) {
            // When the source had an ID3v1 tag, the last piece carries one too, and it must have
            // been rewritten with the given values rather than copied. Its title field has room
            // for 30 characters, so the expected titles in such rows must be short enough to fit.
            TagLib::ID3v1::Tag *v1 = file.ID3v1Tag();
            QCOMPARE(QString::fromStdString(v1->title().to8Bit(true)), expected[0]);
            QCOMPARE(QString::number(v1->year()), expected[5]);
            QCOMPARE(QString::fromStdString(v1->genre().to8Bit(true)), expected[6]);
        }
    }
    const Outcome dry = work.run(options + QStringList{QStringLiteral("--dry-run")});
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));
}

// The source's artist, album and year name the pieces' folders, and the
// folders are made with the permissions the umask leaves.
void TestSplit::namesFromTheSourcesTags()
{
    // Looks at names made of the source's tags and at the rights of the folders on the way. Two
    // levels of folders are made, and each is checked.
    Workspace work;
    work.add(QStringLiteral("tagged.mp3"), QStringLiteral("concert.mp3"));
    {
        TagLib::MPEG::File file(QFile::encodeName(work.path(QStringLiteral("concert.mp3"))).constData(), false);
        QVERIFY(file.hasID3v2Tag());
        // The fixture gets a year here so that {year} has something to show; StripNone keeps its
        // other tags as they are.
        file.ID3v2Tag()->setYear(2019);
        QVERIFY(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone));
    }
    const QStringList arguments = {QStringLiteral("--split-at"), QStringLiteral("400"), QStringLiteral("concert.mp3"),
                                   QStringLiteral("--name"), QStringLiteral("{artist}/{album} ({year})/{track} {title}")};
    // A child process takes over the umask, so it is set around the run and put back right after
    // it, before any check can leave the function. Otherwise later tests would make their files
    // with it.
    const mode_t mask = ::umask(027);
    const Outcome outcome = work.run(arguments);
    ::umask(mask);
    QCOMPARE(outcome.status, 0);
    const QStringList names = {QStringLiteral("Parvane/Fixtures (2019)/01 Whole Song (1-2).mp3"),
                               QStringLiteral("Parvane/Fixtures (2019)/02 Whole Song (2-2).mp3")};
    QStringList paths;
    for (const QString &name : names) {
        QVERIFY2(QFileInfo::exists(work.path(name)), qPrintable(name + QLatin1Char('\n') + QString::fromUtf8(outcome.out)));
        paths << work.path(name);
    }
    for (const char *folder : {"Parvane", "Parvane/Fixtures (2019)"}) {
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(work.path(QString::fromUtf8(folder))).constData(), &info), 0);
        // A folder asked for with all rights, 0777, loses what the mask 027 takes, the group's
        // write and all of the others', which leaves 0750. A folder made with fixed, narrower
        // rights would fail here.
        QCOMPARE(info.st_mode & 0777, mode_t(0750));
    }
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));
}

void TestSplit::apeTagAtTheEnd_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("title"); // of the last piece's APE tag

    // ape_id3v1.mp3: an APE tag (Title "Tagged at the end", Artist
    // "Parvane") and then an ID3v1 tag whose title reads "End" (a zero
    // byte stands for the space after it).
    QTest::newRow("split at places") << QStringList{"--split-at", "500,1000", "--name", "{n}"}
                                     << QStringList{"1.mp3", "2.mp3", "3.mp3"} << "End (3/3)";
    // A single cut is not one of many, so the title keeps its words without a number. The piece
    // reaches the end of the audio, which is why it has the tags that stand there.
    QTest::newRow("one piece to the end") << QStringList{"--split-time", "700-9000", "--output", "piece.mp3"}
                                          << QStringList{"piece.mp3"} << "Tagged at the end";
}

// The APE tag at the end of a source goes, as the ID3v1 tag does, behind
// the piece that plays to the end, with that piece's own title.
void TestSplit::apeTagAtTheEnd()
{
    // Both kinds of end tag have to be on the last piece and on none before it. They describe the
    // end of the file and would, in an earlier piece, stand between its audio and nothing that
    // follows.
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    QFETCH(QString, title);

    Workspace work;
    work.add(QStringLiteral("ape_id3v1.mp3"), QStringLiteral("concert.mp3"));
    options.insert(2, QStringLiteral("concert.mp3"));
    const Outcome outcome = work.run(options);
    QVERIFY2(outcome.status == 0, outcome.err.constData());
    for (qsizetype k = 0; k < names.size(); ++k) {
        const bool last = k + 1 == names.size();
        TagLib::MPEG::File file(QFile::encodeName(work.path(names[k])).constData(), false);
        QVERIFY2(file.isValid(), qPrintable(names[k]));
        QCOMPARE(file.hasAPETag(), last);
        QCOMPARE(file.hasID3v1Tag(), last);
        if (last) {
            QCOMPARE(QString::fromStdString(file.APETag()->title().to8Bit(true)), title);
            QCOMPARE(QString::fromStdString(file.APETag()->artist().to8Bit(true)), QStringLiteral("Parvane"));
        }
    }
    // Every piece still plays as asked: the tags are not taken for audio.
    if (names.size() > 1) {
        // The plan is asked for when there are several pieces that together make up the source.
        // The single cut starts at 700 ms and could not satisfy a check that begins at the
        // source's first sample.
        const Outcome dry = work.run(options + QStringList{QStringLiteral("--dry-run")});
        QStringList paths;
        for (const QString &name : names)
            paths << work.path(name);
        checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, dryRunLines(dry.out));
    }
}

void TestSplit::writeCue_data()
{
    // The read-back column holds what must follow the sheet on the command line: a sheet in
    // another folder is given the source again, because a FILE line that climbs out of the sheet's
    // folder is not followed.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QStringList>("readBack"); // what follows the sheet when it is read back
    QTest::addColumn<QByteArray>("sheetBytes"); // empty: not compared

    // The places found by the search are not round, so this row leaves the bytes open and relies
    // on the plan being the same when the sheet is read back.
    QTest::newRow("after a split by silence")
        << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5", "--min-length", "0"}
        << "silence.cue" << QStringList{} << QByteArray();
    // Places are turned into 1/75 s. At 22050 Hz, 33333 samples are 1.5117 s, and 0.5117 * 75 =
    // 38.4, hence 00:01:38; 4.321 s gives 0.321 * 75 = 24.1, hence 00:04:24; 200000 samples give
    // 9.0703 s, hence 00:09:05. The FILE line is written relative to the sheet's folder.
    QTest::newRow("at places in samples, the sheet in another folder")
        << QStringList{"--split-at", "33333smp,4.321s,200000smp", "concert.mp3"} << "sheets/live.cue"
        << QStringList{"concert.mp3"}
        << QByteArray("FILE \"../concert.mp3\" MP3\r\n"
                      "  TRACK 01 AUDIO\r\n    TITLE \"concert (1/4)\"\r\n    INDEX 01 00:00:00\r\n"
                      "  TRACK 02 AUDIO\r\n    TITLE \"concert (2/4)\"\r\n    INDEX 01 00:01:38\r\n"
                      "  TRACK 03 AUDIO\r\n    TITLE \"concert (3/4)\"\r\n    INDEX 01 00:04:24\r\n"
                      "  TRACK 04 AUDIO\r\n    TITLE \"concert (4/4)\"\r\n    INDEX 01 00:09:05\r\n");
    // What was read from one sheet has to come out in the other unchanged, the INDEX times
    // included: 00:02:37 turned into samples must come back as 37 and not as 36. The slash in the
    // title is kept, since no file name is involved.
    QTest::newRow("a sheet's titles and performers")
        << QStringList{"--split-cue", "concert.cue"} << "again.cue" << QStringList{}
        << QByteArray("PERFORMER \"Zo\xc3\xa9 & the Tones\"\r\nTITLE \"Live \xc3\xa0 Paris\"\r\n"
                      "FILE \"concert.mp3\" MP3\r\n"
                      "  TRACK 01 AUDIO\r\n    TITLE \"Ouverture\"\r\n    PERFORMER \"Zo\xc3\xa9 & the Tones\"\r\n"
                      "    INDEX 01 00:00:00\r\n"
                      "  TRACK 02 AUDIO\r\n    TITLE \"Zweite/Seconde\"\r\n    PERFORMER \"Guest\"\r\n"
                      "    INDEX 01 00:02:37\r\n"
                      "  TRACK 03 AUDIO\r\n    TITLE \"Finale\"\r\n    PERFORMER \"Zo\xc3\xa9 & the Tones\"\r\n"
                      "    INDEX 01 00:08:22\r\n");
    // The artist given becomes the performer of the sheet and of each track, the album its title,
    // and the pattern for the title is filled in for each track.
    QTest::newRow("equal parts with the tags given")
        << QStringList{"--split-parts", "3", "concert.mp3", "--tag", "title=Talk {n}", "--tag", "artist=Speaker",
                       "--tag", "album=Talks"}
        << "parts.cue" << QStringList{}
        << QByteArray("PERFORMER \"Speaker\"\r\nTITLE \"Talks\"\r\nFILE \"concert.mp3\" MP3\r\n"
                      "  TRACK 01 AUDIO\r\n    TITLE \"Talk 1\"\r\n    PERFORMER \"Speaker\"\r\n"
                      "    INDEX 01 00:00:00\r\n"
                      "  TRACK 02 AUDIO\r\n    TITLE \"Talk 2\"\r\n    PERFORMER \"Speaker\"\r\n"
                      "    INDEX 01 00:03:33\r\n"
                      "  TRACK 03 AUDIO\r\n    TITLE \"Talk 3\"\r\n    PERFORMER \"Speaker\"\r\n"
                      "    INDEX 01 00:06:65\r\n");
}

// --write-cue: the pieces' places and titles as a cue sheet of the source,
// written alone by a dry run, beside the pieces by a run; read back by
// --split-cue it gives the same pieces, to a frame of the sheet (1/75 s).
void TestSplit::writeCue()
{
    // Goes in three steps: a dry run that writes the sheet alone, a second dry run that splits by
    // that sheet, and a real run that must write the same bytes again.
    QFETCH(QStringList, arguments);
    QFETCH(QString, sheetName);
    QFETCH(QStringList, readBack);
    QFETCH(QByteArray, sheetBytes);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    writeBytes(work.path(QStringLiteral("concert.cue")), sheet(concertSheet(), "\n", false));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sheets")));
    const QStringList before = work.names();
    arguments << QStringLiteral("--write-cue") << sheetName;

    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    QCOMPARE(dry.err, QByteArray());
    QStringList expectedNames = before;
    // The dry run's one exception to writing nothing: the sheet was asked for by name, so it
    // appears, and no piece does.
    expectedNames << sheetName;
    expectedNames.sort();
    QStringList names = work.names();
    names.sort();
    QCOMPARE(names, expectedNames);
    const QByteArray written = readBytes(work.path(sheetName));
    // The size in the message is compared with the file's real length, as for pieces.
    QVERIFY(dry.out.contains("Made the cue sheet " + sheetName.toUtf8() + " (" + QByteArray::number(written.size())
                             + " bytes)\n"));
    if (!sheetBytes.isEmpty())
        QCOMPARE(written, sheetBytes);

    // Read back, the sheet gives the same pieces.
    const Outcome again = work.run(QStringList{QStringLiteral("--split-cue"), sheetName} + readBack
                                   + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(again.status, 0);
    const QStringList planned = dryRunLines(dry.out);
    const QStringList read = dryRunLines(again.out);
    QCOMPARE(read.size(), planned.size());
    // Start and end of every piece are compared with the first plan. Both must be real times: two
    // unreadable ones would be equal and prove nothing.
    for (qsizetype k = 0; k < planned.size(); ++k) {
        for (int column : {1, 2}) {
            // The difference allowed is 1000 / 75 + 1 in whole numbers, 14 ms: one frame of the
            // sheet, and one for the rounding of what is printed.
            const qint64 was = dryRunMs(planned[k], column);
            const qint64 is = dryRunMs(read[k], column);
            QVERIFY(was >= 0 && is >= 0);
            // A frame of the sheet, and the milliseconds printed.
            QVERIFY2(qAbs(was - is) <= 1000 / 75 + 1,
                     qPrintable(planned[k] + QStringLiteral(" / ") + read[k]));
        }
    }

    // A run makes the pieces and the same sheet, the source untouched.
    QFile::remove(work.path(sheetName));
    // The sheet was removed first, so this run has to write it anew. Its line is the last of the
    // report, behind those of the pieces.
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(readBytes(work.path(sheetName)), written);
    QVERIFY(outcome.out.endsWith("Made the cue sheet " + sheetName.toUtf8() + " (" + QByteArray::number(written.size())
                                 + " bytes)\n"));
    QCOMPARE(readBytes(work.path(QStringLiteral("concert.mp3"))), source);
}

void TestSplit::snapToQuiet_data()
{
    // The cuts are in seconds and do not include the end of the last piece, so a row has one cut
    // fewer than the run has pieces.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<double>>("cuts"); // where each piece but the last ends, in seconds
    QTest::addColumn<int>("stay");           // the places that find no quiet within reach

    // pauses.mp3, as the fixture script makes it: silence at 2.0-3.0, noise
    // at -65 dBFS at 4.2-4.8, a tone at -40 dBFS at 5.8-6.6, silence at
    // 7.6-9.0; 10.3 s long.
    QTest::newRow("places") << QStringList{"--split-at", "2300,4400,8000", "concert.mp3", "--snap", "1"}
                            << QList<double>{2.5, 4.5, 8.3} << 0;
    // The places are 3, 6 and 9 s with a reach of 0.8 s. From 3 the middle at 2.5 can be reached,
    // and from 9 the one at 8.3. Around 6 s there is the tone, which is too loud, and the nearest
    // pauses are 1.2 and 1.6 s away, so that place stays.
    QTest::newRow("every 3 s, one out of reach") << QStringList{"--split-every", "3s", "concert.mp3", "--snap", "0.8"}
                                                 << QList<double>{2.5, 6.0, 8.3} << 1;
    // A quarter of 10.3 s is 2.575 s, so the places 2.575, 5.15 and 7.725 move by 0.075, 0.65 and
    // 0.575 s, all within the reach of 1 s.
    QTest::newRow("equal parts") << QStringList{"--split-parts", "4", "concert.mp3", "--snap", "1"}
                                 << QList<double>{2.5, 4.5, 8.3} << 0;
    // The list has three lines but two cuts. Its first place is the start of the recording, which
    // is not moved.
    QTest::newRow("a track list") << QStringList{"--split-list", "times.txt", "concert.mp3", "--snap", "1"}
                                  << QList<double>{2.5, 8.3} << 0;
    // The sheet's times are 2 + 15/75 = 2.2 s and 7 + 60/75 = 7.8 s, 0.3 and 0.5 s away from the
    // middles they move to.
    QTest::newRow("a cue sheet") << QStringList{"--split-cue", "late.cue", "--snap", "0.9"} << QList<double>{2.5, 8.3}
                                 << 0;
    // At -30 dBFS the tone of -40 is quiet, and its middle lies at 6.2 s. The same place with the
    // default threshold stays where it is, as the last row shows.
    QTest::newRow("the threshold counts the tone as quiet")
        << QStringList{"--split-at", "6000", "concert.mp3", "--snap", "0.5", "--threshold", "-30"} << QList<double>{6.2}
        << 0;
    // From 3.5 s a reach of 0.6 s goes back to 2.9. Of the pause that ends at 3.0 s only 2.9 to
    // 3.0 lies within, so the middle of that part, 2.95, is taken and not the pause's own at 2.5.
    QTest::newRow("the middle of the quiet out of reach: of its part within")
        << QStringList{"--split-at", "3500", "concert.mp3", "--snap", "0.6"} << QList<double>{2.95} << 0;
    QTest::newRow("nothing quiet within reach") << QStringList{"--split-at", "6000", "concert.mp3", "--snap", "0.5"}
                                                << QList<double>{6.0} << 1;
}

// --snap: each place moves to the middle of the quiet within reach (within
// 50 ms of each pause's middle), says so, and the pieces are cut there to
// the sample.
void TestSplit::snapToQuiet()
{
    // The plan is checked for where the cuts went, the report for how many places moved or stayed,
    // and the pieces for being cut at exactly the places of the plan.
    QFETCH(QStringList, arguments);
    QFETCH(QList<double>, cuts);
    QFETCH(int, stay);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    writeBytes(work.path(QStringLiteral("times.txt")), "0:00 One\n0:02.2 Two\n0:08 Three\n");
    // The INDEX lines of the second and third track are moved off the middles of their pauses;
    // they stand at 9 and 12 in concertSheet's list.
    QStringList late = concertSheet();
    late[9] = QStringLiteral("    INDEX 01 00:02:15");
    late[12] = QStringLiteral("    INDEX 01 00:07:60");
    writeBytes(work.path(QStringLiteral("late.cue")), sheet(late, "\n", false));

    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    const QStringList pieces = dryRunLines(dry.out);
    QCOMPARE(pieces.size(), cuts.size() + 1);
    for (qsizetype k = 0; k < cuts.size(); ++k) {
        QVERIFY2(qAbs(dryRunMs(pieces[k], 2) / 1000.0 - cuts[k]) <= 0.050, qPrintable(pieces[k]));
    }
    const QStringList printed = QString::fromUtf8(dry.out).split(QLatin1Char('\n'));
    // Counted by how the lines begin and by their wording, because the numbers in them depend on
    // the search. Each cut must be reported one way or the other, so the two counts add up to the
    // number of cuts.
    const qsizetype moved = std::count_if(printed.begin(), printed.end(), [](const QString &line) {
        return line.startsWith(u"Place ") && line.contains(u" moved to ");
    });
    const qsizetype stayed = std::count_if(printed.begin(), printed.end(), [](const QString &line) {
        return line.startsWith(u"Place ") && line.contains(u" stays: nothing quieter than ");
    });
    QCOMPARE(stayed, qsizetype(stay));
    QCOMPARE(moved, cuts.size() - stay);

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QStringList paths;
    for (const QString &line : pieces)
        paths << work.path(line.section(QLatin1Char('\t'), 3, 3));
    checkExactPieces(work.path(QStringLiteral("concert.mp3")), paths, pieces);
}

void TestSplit::trimSilence_data()
{
    // Two numbers for each piece, its start and its end. The pieces no longer touch: between them
    // lies the quiet that was left out.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<double>>("places"); // where each piece starts and ends, in seconds
    QTest::addColumn<int>("keptWhole");        // the pieces that are quiet throughout

    // pauses.mp3: silence at 0-0.4, 2.0-3.0, 7.6-9.0 and 10.0-10.3, noise
    // at -65 dBFS at 4.2-4.8, a tone at -40 dBFS at 5.8-6.6.
    QTest::newRow("at a place") << QStringList{"--split-at", "2500", "concert.mp3"}
                                << QList<double>{0.4, 2.0, 3.0, 10.0} << 0;
    // A cut in the middle of a pause followed by trimming leaves out the whole pause: the first
    // piece ends at 2.0 s and the second starts at 3.0 s, though the cut itself is at 2.5.
    QTest::newRow("by silence") << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5",
                                               "--min-length", "0"}
                                << QList<double>{0.4, 2.0, 3.0, 4.2, 4.8, 7.6, 9.0, 10.0} << 0;
    // With the louder threshold the tone counts as quiet. The cut at 6.2 s is inside it, so the
    // first piece ends where it begins, 5.8 s, and the second starts where it ends, 6.6 s.
    QTest::newRow("the threshold counts the tone as quiet")
        << QStringList{"--split-at", "6200", "concert.mp3", "--threshold", "-30"}
        << QList<double>{0.4, 5.8, 6.6, 10.0} << 0;
    // From 2.2 to 2.8 s there is nothing but silence. Trimming would leave a piece of no length,
    // so that piece is kept as it was cut and the report says so.
    QTest::newRow("a piece quiet throughout kept whole") << QStringList{"--split-at", "2200,2800", "concert.mp3"}
                                                         << QList<double>{0.4, 2.0, 2.2, 2.8, 3.0, 10.0} << 1;
}

// --trim-silence: each piece leaves out the quiet at its start and its end
// (to the 10 ms of the search), and plays exactly its stretch of the
// source.
void TestSplit::trimSilence()
{
    // The places are first checked to 15 ms, the search's step and a little over. The sound is
    // then compared on its own, because the plan prints milliseconds and a piece starts on a
    // sample between them.
    QFETCH(QStringList, arguments);
    QFETCH(QList<double>, places);
    QFETCH(int, keptWhole);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    arguments << QStringLiteral("--trim-silence");
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.status, 0);
    const QStringList pieces = dryRunLines(dry.out);
    QCOMPARE(pieces.size(), places.size() / 2);
    // The report has one such line for each piece that was left untrimmed, so the count also shows
    // that the others were not taken for quiet.
    QCOMPARE(qsizetype(dry.out.count("is quiet throughout: kept whole\n")), qsizetype(keptWhole));
    const auto secondsAt = [](const QString &line, int column) { return dryRunMs(line, column) / 1000.0; };
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        QVERIFY2(qAbs(secondsAt(pieces[k], 1) - places[k * 2]) <= 0.015, qPrintable(pieces[k]));
        QVERIFY2(qAbs(secondsAt(pieces[k], 2) - places[k * 2 + 1]) <= 0.015, qPrintable(pieces[k]));
    }

    // Each piece decodes to its stretch of the source: found within a
    // millisecond of where the dry run put it, as long as it says.
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    const GaplessDecode source = decodeGapless(work.path(QStringLiteral("concert.mp3")), referenceDecoder());
    for (const QString &line : pieces) {
        const GaplessDecode piece = decodeGapless(work.path(line.section(QLatin1Char('\t'), 3, 3)), referenceDecoder());
        // Times are turned back into samples, with the half added to round to the nearest. The
        // result may be off by what the printed milliseconds hide, at most half of one on either
        // side.
        const qint64 from = qint64(secondsAt(line, 1) * double(source.rate) + 0.5);
        const qint64 length = qint64((secondsAt(line, 2) - secondsAt(line, 1)) * double(source.rate) + 0.5);
        // A millisecond in samples, one more for safety: at 22050 Hz this is 22 + 1 = 23. The
        // length is the difference of two printed times, so it is allowed twice as much.
        const qint64 slack = source.rate / 1000 + 1;
        QVERIFY2(qAbs(piece.length() - length) <= 2 * slack, qPrintable(line));
        bool found = false;
        // Tries each sample of the source around the printed start until the piece fits. At 22050
        // Hz these are up to 47 places. A start before the source's first sample is not tried.
        for (qint64 at = std::max<qint64>(0, from - slack); !found && at <= from + slack; ++at) {
            // Further starts lie even later, so once the piece would reach past the source's end
            // the search is over.
            if (at + piece.length() > source.length())
                break;
            const std::vector<qint16> expected = source.span(at, at + piece.length());
            qint64 differ = 0;
            bool close = true;
            // Stops at the first sample that is off by more than one step, which makes a wrong
            // start cheap to reject. `differ` then counts the samples off by exactly one, with the
            // same limit of one in a hundred as in checkExactPieces.
            for (size_t i = 0; close && i < expected.size(); ++i) {
                close = qAbs(int(piece.samples[i]) - int(expected[i])) <= 1;
                differ += piece.samples[i] != expected[i];
            }
            found = close && differ * 100 <= qint64(expected.size());
        }
        QVERIFY2(found, qPrintable(line));
    }
}

void TestSplit::silenceAtKnownPlaces_data()
{
    QTest::addColumn<QStringList>("options");
    // Two numbers for each pause where a cut is expected. An empty list means that none is found
    // and the run fails.
    QTest::addColumn<QList<double>>("pauses"); // where each pause cut lies, start and end in seconds

    // pauses.mp3, as the fixture script makes it: silence at 2.0-3.0, noise
    // at -65 dBFS at 4.2-4.8, a tone at -40 dBFS at 5.8-6.6, silence at
    // 7.6-9.0, and silence at the start (0.4 s) and the end (0.3 s).
    QTest::newRow("half a second") << QStringList{"--min-silence", "0.5"} << QList<double>{2.0, 3.0, 4.2, 4.8, 7.6, 9.0};
    // The threshold of -30 lets the tone at -40 dBFS pass for quiet, which adds the pause from 5.8
    // to 6.6 s to the other three.
    QTest::newRow("the quiet tone too") << QStringList{"--min-silence", "0.5", "--threshold", "-30"}
                                        << QList<double>{2.0, 3.0, 4.2, 4.8, 5.8, 6.6, 7.6, 9.0};
    QTest::newRow("the threshold with its unit") << QStringList{"--min-silence", "0.5", "--threshold", "-30dB"}
                                                 << QList<double>{2.0, 3.0, 4.2, 4.8, 5.8, 6.6, 7.6, 9.0};
    // The pauses last 1.0, 0.6 and 1.4 s. A minimum of 1 s still takes in the one of exactly that
    // length and leaves out the noise between them.
    QTest::newRow("a second and more") << QStringList{"--min-silence", "1"} << QList<double>{2.0, 3.0, 7.6, 9.0};
    // The quiet at the start lasts 0.4 s and that at the end 0.3 s, both longer than the 0.25
    // asked for. A cut there would make a piece without sound, so they are not used.
    QTest::newRow("the start and the end separate nothing") << QStringList{"--min-silence", "0.25"}
                                                            << QList<double>{2.0, 3.0, 4.2, 4.8, 7.6, 9.0};
    // The default is 2 s or more, and the longest pause between sounds lasts 1.4 s.
    QTest::newRow("the defaults: none that long") << QStringList{} << QList<double>{};
}

// Each cut lies within 50 ms of the middle of its pause, and the places
// found are printed.
void TestSplit::silenceAtKnownPlaces()
{
    // The run is dry and with a least length of 0, so every pause found shows as a cut and none is
    // dropped for making a short piece.
    QFETCH(QStringList, options);
    QFETCH(QList<double>, pauses);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    const Outcome outcome = work.run(QStringList{QStringLiteral("--split-silence"), QStringLiteral("concert.mp3"),
                                                 QStringLiteral("--min-length"), QStringLiteral("0"),
                                                 QStringLiteral("--dry-run")}
                                     + options);
    // No silence found: nothing to cut, nothing written, and a failure.
    if (pauses.isEmpty()) {
        // Finding nothing is reported as a failure of the work, status 1, not as a wrong command.
        // The message gives both defaults, so this row fails when either of them changes.
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.startsWith("mp3parvane: no silence found in concert.mp3: none of 2 s or more below -48 "
                                        "dBFS"),
                 outcome.err.constData());
        return;
    }
    QCOMPARE(outcome.status, 0);
    const QStringList pieces = dryRunLines(outcome.out);
    // Cuts at n pauses make n + 1 pieces, and the report has one line for each pause.
    QCOMPARE(pieces.size(), pauses.size() / 2 + 1);
    QStringList places = QString::fromUtf8(outcome.out).split(QLatin1Char('\n'));
    places.removeIf([](const QString &line) { return !line.startsWith(u"Silence "); });
    QCOMPARE(places.size(), pauses.size() / 2);
    // The pause that starts at index i of the list is the one behind piece i / 2, so the end of
    // that piece is where it was cut.
    for (qsizetype i = 0; i + 1 < pauses.size(); i += 2) {
        const QString cutText = pieces[i / 2].section(QLatin1Char('\t'), 2, 2); // where piece k ends
        const qint64 cutMs = dryRunMs(pieces[i / 2], 2);
        QVERIFY2(cutMs >= 0, qPrintable(cutText));
        const double at = cutMs / 1000.0;
        QVERIFY2(qAbs(at - (pauses[i] + pauses[i + 1]) / 2) <= 0.050,
                 qPrintable(QStringLiteral("cut at %1 s for the pause %2-%3 s").arg(at).arg(pauses[i]).arg(pauses[i + 1])));
        // The report on the silence and the plan must give the cut in the same words, so the text
        // of the column is compared and not the time read from it.
        QVERIFY2(places[i / 2].endsWith(QStringLiteral("cut at ") + cutText), qPrintable(places[i / 2]));
    }
}

void TestSplit::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sheetBytes"); // written as live.cue
    QTest::addColumn<QByteArray>("message");

    // The rows that need a fault in the sheet change one line of this good one, so the message can
    // be about nothing else. The sheet is written for all rows, also for those that do not read
    // it.
    const QByteArray good = sheet(concertSheet(), "\n", false);
    QStringList late = concertSheet();
    // The last line is the INDEX of track 3. At 11 s it is past the 10.3 s of the recording, and
    // the message points to the TRACK line two above it.
    late.last() = QStringLiteral("    INDEX 01 00:11:00");
    QStringList disordered = concertSheet();
    // Swapping the two TRACK lines leaves the rest in place, so track 3 comes first and track 2
    // after it: the error is found on the later of the two lines.
    disordered.swapItemsAt(6, 10); // TRACK 02 and TRACK 03
    QStringList badTime = concertSheet();
    // 80 is above the highest frame, 74. The tenth line is named in the message, which counts
    // lines from 1 while the list counts from 0.
    badTime[9] = QStringLiteral("    INDEX 01 00:02:80");

    QTest::newRow("a sheet without FILE") << QStringList{"--split-cue", "live.cue"}
                                          << sheet(concertSheet(QString()), "\n", false)
                                          << QByteArray("the cue sheet live.cue names no FILE: give the SOURCE after the sheet");
    QTest::newRow("a bad time") << QStringList{"--split-cue", "live.cue"} << sheet(badTime, "\r\n", true)
                                << QByteArray("cannot read the cue sheet live.cue: line 10: '00:02:80' is not a time "
                                              "mm:ss:ff (seconds below 60, frames below 75)");
    QTest::newRow("a track out of order") << QStringList{"--split-cue", "live.cue"} << sheet(disordered, "\n", false)
                                          << QByteArray("cannot read the cue sheet live.cue: line 11: track 2 comes "
                                                        "after track 3: tracks must be in order");
    QTest::newRow("a track past the end") << QStringList{"--split-cue", "live.cue"} << sheet(late, "\n", false)
                                          << QByteArray("line 11: track 3 starts at 00:11:00, at or past the end of "
                                                        "the audio");
    QTest::newRow("a FILE that is not there")
        << QStringList{"--split-cue", "live.cue"} << sheet(concertSheet(QStringLiteral("FILE \"gone.wav\" WAVE")), "\n", false)
        << QByteArray("cannot read gone.wav: No such file or directory");
    QTest::newRow("a missing sheet") << QStringList{"--split-cue", "none.cue"} << good
                                     << QByteArray("cannot read the cue sheet none.cue: No such file or directory");
    QTest::newRow("an MP3 file for a sheet") << QStringList{"--split-cue", "concert.mp3"} << good
                                             << QByteArray("cannot read the cue sheet concert.mp3: this is not a cue "
                                                           "sheet: it holds binary data");
    // 0:11 is behind the end of the 10.3 s, while the first place is fine. The message repeats the
    // place as it was typed.
    QTest::newRow("a time past the end") << QStringList{"--split-at", "1000,0:11", "concert.mp3"} << good
                                         << QByteArray("cannot split concert.mp3: 0:11 is at or past the end of the audio");
    QTest::newRow("a missing source") << QStringList{"--split-every", "1000", "gone.mp3"} << good
                                      << QByteArray("cannot read gone.mp3: No such file or directory");
    QTest::newRow("a source without audio") << QStringList{"--split-silence", "text.mp3"} << good
                                            << QByteArray("cannot split text.mp3: it holds no MPEG audio");
    QTest::newRow("a free-format source") << QStringList{"--split-every", "100", "free.mp3"} << good
                                          << QByteArray("cannot split free.mp3: it is a free-format stream (its "
                                                        "frames state no bit rate), which cannot be cut");
    QTest::newRow("a source that changes format") << QStringList{"--split-every", "500", "joined.mp3"} << good
                                                  << QByteArray("cannot split joined.mp3: its audio changes format");
    // Pieces that share a name would overwrite one another, so the pattern is refused before the
    // first is written. The name here is the source's own as well, but the clash between the
    // pieces is reported first.
    QTest::newRow("two pieces of one name")
        << QStringList{"--split-every", "3000", "concert.mp3", "--name", "{source}"} << good
        << QByteArray("pieces 1 and 2 would both be named concert.mp3: put {n} in the name pattern");
    QTest::newRow("two pieces of one name in a folder of the pattern")
        << QStringList{"--split-every", "3000", "concert.mp3", "--name", "sub/{source}"} << good
        << QByteArray("pieces 1 and 2 would both be named sub/concert.mp3: put {n} in the name pattern");
    // The pattern asks for a folder named like the source. The next row puts a folder below it,
    // and there the making of the folder fails and not the writing into it.
    QTest::newRow("a folder of the pattern that is a file")
        << QStringList{"--split-every", "3000", "concert.mp3", "--name", "concert.mp3/{n}"} << good
        << QByteArray("cannot write into concert.mp3: Not a directory");
    QTest::newRow("a folder of the pattern below a file")
        << QStringList{"--split-every", "3000", "concert.mp3", "--name", "concert.mp3/b/{n}"} << good
        << QByteArray("cannot make the folder concert.mp3/b: Not a directory");
    // The recording has no album, so the first part of the path would be empty and the rest would
    // land somewhere else than the pattern says.
    QTest::newRow("a folder whose fields are empty")
        << QStringList{"--split-every", "3000", "concert.mp3", "--name", "{album}/{n}"} << good
        << QByteArray("piece 1 would have no name: the fields of the name pattern are empty for it");
    QTest::newRow("an output folder that is a file")
        << QStringList{"--split-every", "3000", "concert.mp3", "--output-dir", "concert.mp3"} << good
        << QByteArray("cannot write into concert.mp3: Not a directory");
    QTest::newRow("an output folder that cannot be made")
        << QStringList{"--split-every", "3000", "concert.mp3", "--output-dir", "concert.mp3/pieces"} << good
        << QByteArray("cannot make the folder concert.mp3/pieces: Not a directory");
    // A sheet names its recording beside itself or below, never elsewhere.
    QTest::newRow("a FILE above the sheet's folder")
        << QStringList{"--split-cue", "live.cue"}
        << sheet(concertSheet(QStringLiteral("FILE \"sub/../../concert.mp3\" MP3")), "\n", false)
        << QByteArray("the cue sheet live.cue names sub/../../concert.mp3 on line 3, outside the sheet's own "
                      "folder");
    QTest::newRow("an absolute FILE")
        << QStringList{"--split-cue", "live.cue"}
        << sheet(concertSheet(QStringLiteral("FILE \"/tmp/concert.mp3\" MP3")), "\n", false)
        << QByteArray("the cue sheet live.cue names /tmp/concert.mp3 on line 3, outside the sheet's own folder");
    // The third title becomes the first one in capitals, so the names of pieces 1 and 3 differ in
    // letter case alone.
    QStringList sameTitles = concertSheet();
    sameTitles[11] = QStringLiteral("    TITLE \"OUVERTURE\"");
    QTest::newRow("titles that differ only in letter case")
        << QStringList{"--split-cue", "live.cue", "--name", "{title}"} << sheet(sameTitles, "\n", false)
        << QByteArray("pieces 1 and 3 would be named Ouverture.mp3 and OUVERTURE.mp3, one name where letter case "
                      "does not count");
    // Two names that are one file (here hard links; a symbolic link or a
    // disk where letter case does not count is the same): the second piece
    // would overwrite the first.
    QTest::newRow("two piece names that are one file")
        << QStringList{"--split-at", "5000", "concert.mp3", "--name", "{n}same"} << good
        << QByteArray("pieces 1 and 2 would be written to one file, 1same.mp3 and 2same.mp3 are the same");
    // The path is spelled differently from the source's, so the two have to be compared as files
    // and not as texts.
    QTest::newRow("a sheet to write onto the source")
        << QStringList{"--split-at", "5000", "concert.mp3", "--write-cue", "./concert.mp3"} << good
        << QByteArray("the cue sheet cannot be written to ./concert.mp3: that is the MP3 you are splitting");
    // The second piece does not exist yet when the sheet is checked, so the clash is with a name
    // the run is about to use.
    QTest::newRow("a sheet to write onto a piece")
        << QStringList{"--split-at", "5000", "concert.mp3", "--write-cue", "Split - concert - 2.mp3"} << good
        << QByteArray("the cue sheet cannot be written to Split - concert - 2.mp3: a piece goes there");
    QTest::newRow("a sheet to write onto the sheet read")
        << QStringList{"--split-cue", "live.cue", "--write-cue", "live.cue"} << good
        << QByteArray("the cue sheet cannot be written to live.cue: that is the cue sheet the pieces are read from");
    QTest::newRow("a sheet to write into a missing folder")
        << QStringList{"--split-at", "5000", "concert.mp3", "--write-cue", "gone/live.cue"} << good
        << QByteArray("the cue sheet cannot be written to gone/live.cue: No such file or directory");
    // 5 s and 10 samples later at 22.05 kHz: the same 1/75 s.
    QTest::newRow("a sheet to write of pieces closer than it tells apart")
        << QStringList{"--split-at", "5000,110260smp", "concert.mp3", "--write-cue", "live.cue"} << QByteArray()
        << QByteArray("the cue sheet cannot be written to live.cue: pieces 2 and 3 start within 1/75 s of each "
                      "other, and a cue sheet places tracks no closer");
    // Both places lie in the pause from 2.0 to 3.0 s and both move to its middle, 2.499 as the
    // search finds it. Piece 2 would then start and end at one sample.
    QTest::newRow("places that meet once moved")
        << QStringList{"--split-at", "2300,2700", "concert.mp3", "--snap", "1"} << good
        << QByteArray("the places of piece 2 meet once moved to the quiet (0:02.499 to 0:02.499): give a smaller --snap");
    // The column written as live.cue serves as a track list here. Above the first time such a line
    // would be skipped as a heading; below it, a line without a time is an error.
    QTest::newRow("a list line without a time")
        << QStringList{"--split-list", "live.cue", "concert.mp3"} << QByteArray("0:00 One\n\nTracklist\n")
        << QByteArray("cannot read the track list live.cue: line 3: 'Tracklist' holds no time");
    QTest::newRow("a list time past the end")
        << QStringList{"--split-list", "live.cue", "concert.mp3"} << QByteArray("0:00 One\n[0:11] Two\n")
        << QByteArray("cannot split concert.mp3 by the track list live.cue: line 2: [0:11] is at or past the end "
                      "of the audio");
    QTest::newRow("a source without chapters")
        << QStringList{"--split-chapters", "concert.mp3"} << good
        << QByteArray("cannot split concert.mp3: it has no chapters (ID3v2 CHAP frames)");
    QTest::newRow("no silence found") << QStringList{"--split-silence", "concert.mp3", "--min-silence", "30"} << good
                                      << QByteArray("no silence found in concert.mp3: none of 30 s or more below -48 "
                                                    "dBFS lies between sounds, so nothing was written");
    // No piece of a 10.3 s recording lasts 60 s, so joining short pieces removes every cut. That
    // differs from finding no silence, and the message says so.
    QTest::newRow("no cut left") << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5",
                                                "--min-length", "60"}
                                 << good << QByteArray("no cut is left in concert.mp3");
}

// Work that cannot be done: a message naming what is wrong, status 1, and
// nothing written.
void TestSplit::failures()
{
    // Two runs for each row, the dry one first, held to the same status, message and untouched
    // workspace. Every source and sheet the rows refer to is written beforehand.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sheetBytes);
    QFETCH(QByteArray, message);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    work.add(QStringLiteral("text.mp3"), QStringLiteral("text.mp3"));
    work.add(QStringLiteral("rate_change.mp3"), QStringLiteral("joined.mp3"));
    work.add(QStringLiteral("free_format.mp3"), QStringLiteral("free.mp3"));
    writeBytes(work.path(QStringLiteral("live.cue")), sheetBytes);
    // One file with two names, there in all rows but used by the row whose pieces are named like
    // them. Its bytes are compared after each run, since writing through one name would change
    // both.
    writeBytes(work.path(QStringLiteral("1same.mp3")), "kept");
    QCOMPARE(::link(nameBytes(work.path(QStringLiteral("1same.mp3"))).constData(),
                    nameBytes(work.path(QStringLiteral("2same.mp3"))).constData()),
             0);
    const QStringList before = work.names();

    // A dry run checks what the run checks, and refuses the same way.
    for (const QStringList &run : {arguments + QStringList{QStringLiteral("--dry-run")}, arguments}) {
        const Outcome outcome = work.run(run);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message), outcome.err.constData());
        // The silences found and the places moved are printed, even when
        // none can be cut at.
        if (arguments.contains(u"--split-silence") || arguments.contains(u"--snap"))
            QVERIFY(dryRunLines(outcome.out).isEmpty() && !outcome.out.contains("Made "));
        else
            QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(work.names(), before);
        QCOMPARE(readBytes(work.path(QStringLiteral("concert.mp3"))), source);
        QCOMPARE(readBytes(work.path(QStringLiteral("1same.mp3"))), QByteArray("kept"));
    }
}

void TestSplit::badValues_data()
{
    // These rows are wrong as commands, so each must end with status 2 and the hint to the help.
    // Most can be refused without the recording; a few, such as lengths below one frame, need its
    // rate.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("a time that is none") << QStringList{"--split-at", "1000,abc", "a.mp3"}
                                         << QByteArray("'abc' is not a time; --split-at takes places");
    // Two commas with nothing between them leave an empty place in the list. It is refused, not
    // skipped, and quoted as ''.
    QTest::newRow("an empty time") << QStringList{"--split-at", "1000,,2000", "a.mp3"}
                                   << QByteArray("'' is not a time");
    QTest::newRow("a length of 0") << QStringList{"--split-every", "0", "a.mp3"}
                                   << QByteArray("'0' is not a length of a piece");
    QTest::newRow("no parts") << QStringList{"--split-parts", "0", "a.mp3"}
                              << QByteArray("'0' is not a number of pieces; --split-parts takes a whole number");
    QTest::newRow("parts that are no number") << QStringList{"--split-parts", "2.5", "a.mp3"}
                                              << QByteArray("'2.5' is not a number of pieces");
    // The recording of 10.3 s has about 227000 samples at 22050 Hz, so 100000 pieces would have
    // two samples each, far below the 576 of a frame.
    QTest::newRow("parts shorter than a frame")
        << QStringList{"--split-parts", "100000", "a.mp3"}
        << QByteArray("--split-parts 100000 would make pieces shorter than one frame of a.mp3");
    QTest::newRow("a threshold above full scale") << QStringList{"--split-silence", "a.mp3", "--threshold", "6"}
                                                  << QByteArray("--threshold '6' is not a level in dB at or below 0");
    QTest::newRow("a threshold that is none") << QStringList{"--split-silence", "a.mp3", "--threshold", "loud"}
                                              << QByteArray("--threshold 'loud' is not a level");
    QTest::newRow("no silence") << QStringList{"--split-silence", "a.mp3", "--min-silence", "0"}
                                << QByteArray("--min-silence '0' is not a number of seconds above 0");
    QTest::newRow("a length that is none") << QStringList{"--split-silence", "a.mp3", "--min-length", "-1"}
                                           << QByteArray("--min-length '-1' is not a number of seconds");
    // An option that would have no effect in the chosen mode is refused instead of being ignored,
    // and the message names the mode it belongs to.
    QTest::newRow("a silence option with another mode")
        << QStringList{"--split-at", "1000", "a.mp3", "--min-silence", "1"}
        << QByteArray("--min-silence belongs to --split-silence");
    QTest::newRow("--output with many pieces") << QStringList{"--split-every", "1000", "a.mp3", "--output", "x.mp3"}
                                               << QByteArray("--output cannot be used with --split-every");
    QTest::newRow("--name with a single cut") << QStringList{"--split-time", "0-1000", "a.mp3", "--name", "x"}
                                              << QByteArray("--name cannot be used with --split-time");
    // One asks for no output and the other has nothing but output to give, so together they make
    // no sense.
    QTest::newRow("quiet and dry") << QStringList{"--split-every", "1000", "a.mp3", "--quiet", "--dry-run"}
                                   << QByteArray("--quiet and --dry-run cannot be used together");
    QTest::newRow("two sources for a sheet") << QStringList{"--split-cue", "a.cue", "a.mp3", "b.mp3"}
                                             << QByteArray("--split-cue takes at most one SOURCE file");
    QTest::newRow("no source") << QStringList{"--split-silence"}
                               << QByteArray("--split-silence needs a SOURCE file");
    QTest::newRow("two modes") << QStringList{"--split-every", "1000", "--split-silence", "a.mp3"}
                               << QByteArray("cannot be used together");
    // The pattern may make folders below the output folder but not climb out of it, so a part ".."
    // is refused wherever it stands. The next rows do the same for an empty part and for a path
    // from the root.
    QTest::newRow("a folder above in the name") << QStringList{"--split-every", "1000", "a.mp3", "--name", "cd/../../{n}"}
                                                << QByteArray("the name pattern cd/../../{n} has a folder '..'");
    QTest::newRow("an empty folder in the name") << QStringList{"--split-every", "1000", "a.mp3", "--name", "cd//{n}"}
                                                 << QByteArray("the name pattern cd//{n} has a folder ''");
    QTest::newRow("a name from the root") << QStringList{"--split-every", "1000", "a.mp3", "--name", "/tmp/{n}"}
                                          << QByteArray("the name pattern /tmp/{n} starts at the root");
    QTest::newRow("an unknown field") << QStringList{"--split-every", "1000", "a.mp3", "--name", "{genre}"}
                                      << QByteArray("the name pattern has no field {genre}");
    QTest::newRow("an empty folder") << QStringList{"--split-every", "1000", "a.mp3", "--output-dir", ""}
                                     << QByteArray("--output-dir needs a folder");
    QTest::newRow("a tag without a value") << QStringList{"--split-every", "1000", "a.mp3", "--tag", "artist"}
                                           << QByteArray("--tag 'artist': it is not NAME=VALUE; the tags are artist");
    QTest::newRow("an unknown tag") << QStringList{"--split-every", "1000", "a.mp3", "--tag", "composer=Bach"}
                                    << QByteArray("--tag 'composer=Bach': there is no tag 'composer'");
    QTest::newRow("a tag given twice") << QStringList{"--split-every", "1000", "a.mp3", "--tag", "album=A", "--tag",
                                                      "album=B"}
                                       << QByteArray("--tag album is given more than once");
    QTest::newRow("a title with an unknown field")
        << QStringList{"--split-every", "1000", "a.mp3", "--tag", "title={n} {name}"}
        << QByteArray("--tag title={n} {name} has no field {name}: the fields are {n}, {title}");
    // The fields allowed depend on the tag: a title may use those of text, while a track number
    // takes the numeric ones, which the message lists.
    QTest::newRow("a track with a field of text")
        << QStringList{"--split-every", "1000", "a.mp3", "--tag", "track={title}"}
        << QByteArray("--tag track={title} has no field {title}: the fields are {n}, {track} and {total}");
    QTest::newRow("tags and no tags") << QStringList{"--split-every", "1000", "a.mp3", "--tag", "album=A", "--no-tags"}
                                      << QByteArray("--tag and --no-tags cannot be used together");
    QTest::newRow("tags at whole frames")
        << QStringList{"--split-every", "1000", "a.mp3", "--tag", "album=A", "--whole-frames"}
        << QByteArray("--tag and --whole-frames cannot be used together");
    QTest::newRow("a tag with a single cut") << QStringList{"--split-time", "0-1000", "a.mp3", "--tag", "album=A"}
                                             << QByteArray("--tag cannot be used with --split-time");
    QTest::newRow("an unknown encoding") << QStringList{"--split-cue", "a.cue", "--cue-encoding", "klingon-8"}
                                         << QByteArray("--cue-encoding 'klingon-8' is not an encoding known here");
    QTest::newRow("an encoding without a sheet") << QStringList{"--split-at", "1000", "a.mp3", "--cue-encoding", "GBK"}
                                                 << QByteArray("--cue-encoding cannot be used with --split-at");
    QTest::newRow("a cue sheet without a name") << QStringList{"--split-at", "1000", "a.mp3", "--write-cue", ""}
                                                << QByteArray("--write-cue needs a file name");
    QTest::newRow("a cue sheet of a single cut")
        << QStringList{"--split-time", "0-1000", "a.mp3", "--write-cue", "a.cue"}
        << QByteArray("--write-cue cannot be used with --split-time");
    QTest::newRow("no reach") << QStringList{"--split-at", "1000", "a.mp3", "--snap", "0"}
                              << QByteArray("--snap '0' is not a number of seconds above 0");
    // The option is known to this mode, but it needs a second option that searches for quiet. The
    // message names both that would do.
    QTest::newRow("a threshold without --snap") << QStringList{"--split-at", "1000", "a.mp3", "--threshold", "-30"}
                                                << QByteArray("--threshold needs --snap or --trim-silence with "
                                                              "--split-at");
    QTest::newRow("snapping a split by silence") << QStringList{"--split-silence", "a.mp3", "--snap", "1"}
                                                 << QByteArray("--snap cannot be used with --split-silence");
    QTest::newRow("places that fall") << QStringList{"--split-at", "0:20,0:10", "a.mp3"}
                                      << QByteArray("--split-at 0:20,0:10: 0:10 does not come after 0:20: the "
                                                    "places must rise");
    // The two spellings stand for the same place. The comparison is made on the place and not on
    // the text, so the second does not come after the first.
    QTest::newRow("one place twice") << QStringList{"--split-at", "2s,2000ms", "a.mp3"}
                                     << QByteArray("2000ms does not come after 2s");
    QTest::newRow("a place at the start") << QStringList{"--split-at", "0", "a.mp3"}
                                          << QByteArray("--split-at 0: 0 is the start, so the piece before it would "
                                                        "be empty");
    // Places in different units are compared by where they fall: 30000 samples at 22050 Hz are
    // 1.36 s, which is before the 2 s in front of them. This cannot be told without the
    // recording's rate.
    QTest::newRow("samples that fall behind a time")
        << QStringList{"--split-at", "2000,30000smp", "a.mp3"}
        << QByteArray("--split-at 2000,30000smp: 30000smp does not come after 2000: the places must rise");
    // 20 ms at 22050 Hz are 441 samples, fewer than the 576 of one frame. The message gives the
    // frame both in samples and in time so that a working length can be chosen.
    QTest::newRow("a length shorter than a frame") << QStringList{"--split-every", "20ms", "a.mp3"}
                                                   << QByteArray("--split-every 20ms is shorter than one frame of "
                                                                 "a.mp3 (576 samples, 26.1 ms at 22050 Hz)");
    QTest::newRow("a length of one sample") << QStringList{"--split-every", "1smp", "a.mp3"}
                                            << QByteArray("is shorter than one frame");
    QTest::newRow("a unit that is none") << QStringList{"--split-every", "30sec", "a.mp3"}
                                         << QByteArray("'30sec' is not a length of a piece");
}

void TestSplit::badValues()
{
    // One run for each row. Nothing may be on standard output, and the workspace must be
    // unchanged, which also covers the rows where the fault is found after the recording was
    // opened.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("a.mp3"));
    const QStringList before = work.names();
    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 2);
    QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message), outcome.err.constData());
    QVERIFY(outcome.err.contains("Try 'mp3parvane --help'"));
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(work.names(), before);
}

void TestSplit::sourceNeverWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // The end of the message shared by the rows in which a piece would land on the recording
    // itself; the rows about the sheet and the list have their own.
    const QByteArray never = ", because that is the MP3 you are splitting, and the original is never altered";
    // A length of a minute gives one piece, named "concert" by the pattern, and with the extension
    // added that is the source.
    QTest::newRow("the source's own name, .mp3 added")
        << QStringList{"--split-every", "1:00", "concert.mp3", "--name", "concert"}
        << "piece 1 cannot be saved as concert.mp3" + never;
    QTest::newRow("another spelling of its folder")
        << QStringList{"--split-every", "1:00", "concert.mp3", "--name", "concert", "--output-dir", "sub/.."}
        << "piece 1 cannot be saved as sub/../concert.mp3" + never;
    // The name for piece 2 is the link that the test has laid to the source. Piece 1 would be
    // harmless, but the run is refused before it is written. The hard link below is caught in the
    // same way.
    QTest::newRow("a symbolic link") << QStringList{"--split-at", "5000", "concert.mp3", "--name", "{n}link"}
                                     << "piece 2 cannot be saved as 2link.mp3" + never;
    QTest::newRow("a hard link") << QStringList{"--split-at", "5000", "concert.mp3", "--name", "{n}hard"}
                                 << "piece 2 cannot be saved as 2hard.mp3" + never;
    QTest::newRow("the cue sheet") << QStringList{"--split-cue", "2live.mp3", "concert.mp3", "--name", "{n}live"}
                                   << QByteArray("piece 2 cannot be saved as 2live.mp3, because that is the cue sheet");
    QTest::newRow("the track list") << QStringList{"--split-list", "2list.mp3", "concert.mp3", "--name", "{n}list"}
                                    << QByteArray("piece 2 cannot be saved as 2list.mp3, because that is the track list");
}

// No piece is written onto the source (or the sheet or the list read),
// under whatever name reaches it: the run is refused before any piece is
// written.
void TestSplit::sourceNeverWritten()
{
    // Each row reaches the same recording or list by another way. Both runs must refuse and leave
    // no trace, not even the piece before the one that clashes.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    // A hard link is a second name with no mark that tells it from the first, so it can be
    // recognised by the file behind it and not by its path.
    QCOMPARE(::link(QFile::encodeName(work.path(QStringLiteral("concert.mp3"))).constData(),
                    QFile::encodeName(work.path(QStringLiteral("2hard.mp3"))).constData()),
             0);
    // The target is relative and therefore read from the folder of the link, which is the
    // workspace.
    QVERIFY(QFile::link(QStringLiteral("concert.mp3"), work.path(QStringLiteral("2link.mp3"))));
    // The sheet and the list have names ending in .mp3, so that the name of piece 2 can be theirs.
    writeBytes(work.path(QStringLiteral("2live.mp3")), sheet(concertSheet(), "\n", false));
    writeBytes(work.path(QStringLiteral("2list.mp3")), "0:00 One\n0:05 Two\n");
    const QStringList before = work.names();

    for (const QStringList &run : {arguments + QStringList{QStringLiteral("--dry-run")}, arguments}) {
        const Outcome outcome = work.run(run);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains(message), outcome.err.constData());
        QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(work.names(), before);
        QCOMPARE(readBytes(work.path(QStringLiteral("concert.mp3"))), source);
    }
    // The link must still be a link to the source. Had a piece been put in its place, the source
    // would be intact but the link gone.
    QCOMPARE(QFileInfo(work.path(QStringLiteral("2link.mp3"))).symLinkTarget(), work.path(QStringLiteral("concert.mp3")));
}

// --dry-run prints and writes nothing: no piece, and no folder for them.
void TestSplit::dryRunWritesNothing()
{
    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    // An older file under the name of the first piece, to show both the mark in the fifth column
    // and that the file is left alone.
    writeBytes(work.path(QStringLiteral("Split - concert - 1.mp3")), "an old piece");
    const QStringList before = work.names();
    // The rows cover an output folder and folders of a pattern that do not exist, so that making
    // them early would show in the list of names.
    for (const QStringList &arguments :
         {QStringList{"--split-every", "2000", "concert.mp3", "--dry-run"},
          QStringList{"--split-every", "2000", "concert.mp3", "--dry-run", "--output-dir", "new/folder"},
          QStringList{"--split-every", "2000", "concert.mp3", "--dry-run", "--name", "new/{source}/{n}"},
          QStringList{"--split-silence", "concert.mp3", "--dry-run", "--min-silence", "0.5", "--min-length", "0"}}) {
        const Outcome outcome = work.run(arguments);
        QCOMPARE(outcome.status, 0);
        QVERIFY(!dryRunLines(outcome.out).isEmpty());
        QVERIFY(!outcome.out.contains("Made "));
        // The piece that would replace a file says so, in a fifth column.
        const bool replaces = !arguments.contains(u"--output-dir") && !arguments.contains(u"--name");
        QCOMPARE(outcome.out.contains("\tSplit - concert - 1.mp3\treplaces\n"), replaces);
        // One line at most may carry the mark, as one old file is there. With another folder or
        // another pattern the names differ from the old file's, so none does.
        QCOMPARE(outcome.out.count("\treplaces\n"), replaces ? 1 : 0);
        QCOMPARE(work.names(), before);
        QCOMPARE(readBytes(work.path(QStringLiteral("Split - concert - 1.mp3"))), QByteArray("an old piece"));
    }
}

void TestSplit::noOverwrite_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A name that starts with "link:" is made as a symbolic link that leads nowhere instead of a
    // file.
    QTest::addColumn<QString>("existing"); // made before the run; empty: none
    QTest::addColumn<QByteArray>("message"); // empty: the run is done

    QTest::newRow("pieces, none there") << QStringList{"--split-every", "3000", "concert.mp3"} << "" << QByteArray();
    QTest::newRow("pieces") << QStringList{"--split-every", "3000", "concert.mp3"} << "Split - concert - 2.mp3"
                            << QByteArray("a piece's file already exists, and --no-overwrite keeps what exists: "
                                          "Split - concert - 2.mp3; nothing was written");
    // The plan itself is refused when the run would be, so the dry run gives no list of pieces in
    // this case.
    QTest::newRow("pieces, a dry run") << QStringList{"--split-at", "1000", "concert.mp3", "--dry-run"}
                                       << "Split - concert - 1.mp3"
                                       << QByteArray("--no-overwrite keeps what exists: Split - concert - 1.mp3");
    // The target of this link does not exist, so a check that looks through the link would find
    // nothing. The name is taken all the same, and it counts as existing.
    QTest::newRow("pieces, a link that leads nowhere") << QStringList{"--split-at", "1000", "concert.mp3"}
                                                       << "link:Split - concert - 2.mp3"
                                                       << QByteArray("keeps what exists: Split - concert - 2.mp3");
    QTest::newRow("pieces of a sheet") << QStringList{"--split-cue", "concert.cue", "--output-dir", "cd"}
                                       << "cd/3 - Finale.mp3"
                                       << QByteArray("keeps what exists: cd/3 - Finale.mp3");
    // The folder is part of the pattern here and not of the output option. The number of the track
    // is padded in {track}, hence 02.mp3.
    QTest::newRow("pieces in a folder of the pattern")
        << QStringList{"--split-cue", "concert.cue", "--name", "cd/{track}"} << "cd/02.mp3"
        << QByteArray("keeps what exists: cd/02.mp3");
    // No piece's name is taken here, but the name of the sheet is. The check on it has to come
    // before the pieces are written, as the list of files may not change.
    QTest::newRow("a cue sheet to write") << QStringList{"--split-at", "1000", "concert.mp3", "--write-cue", "old.cue"}
                                          << "old.cue"
                                          << QByteArray("old.cue already exists, and --no-overwrite keeps what exists");
    QTest::newRow("by silence") << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5",
                                               "--min-length", "0"}
                                << "Split - concert - 1.mp3" << QByteArray("keeps what exists");
    // The output is given without an extension, and the name checked must be the one finally used,
    // old.mp3.
    QTest::newRow("bytes") << QStringList{"--split-bytes", "0:1000", "concert.mp3", "--output", "old"} << "old.mp3"
                           << QByteArray("old.mp3 already exists, and --no-overwrite keeps what exists; nothing "
                                         "was written");
    QTest::newRow("bytes, none there") << QStringList{"--split-bytes", "0:1000", "concert.mp3"} << ""
                                       << QByteArray();
    QTest::newRow("time") << QStringList{"--split-time", "0-1000", "concert.mp3"} << "Split - concert.mp3"
                          << QByteArray("Split - concert.mp3 already exists");
    QTest::newRow("time at frames") << QStringList{"--split-time", "0-1000", "concert.mp3", "--whole-frames",
                                                   "--output", "old.mp3"}
                                    << "old.mp3" << QByteArray("old.mp3 already exists");
    QTest::newRow("song list") << QStringList{"--song-list", ".", "--output", "list.txt"} << "list.txt"
                               << QByteArray("list.txt already exists");
}

// --no-overwrite: a file that exists under any name the work would write
// stops it before a byte is written, and is left as it was.
void TestSplit::noOverwrite()
{
    // A row without a message expects the run to be done, which shows that the option does not get
    // in the way when nothing is there. The others must fail and leave all names and bytes as they
    // were.
    QFETCH(QStringList, arguments);
    QFETCH(QString, existing);
    QFETCH(QByteArray, message);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    writeBytes(work.path(QStringLiteral("concert.cue")), sheet(concertSheet(), "\n", false));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("cd")));
    // The five characters of "link:" are cut off to get the name. The target "nowhere" is not made
    // by any row.
    if (existing.startsWith(u"link:"))
        QVERIFY(QFile::link(QStringLiteral("nowhere"), work.path(existing.mid(5))));
    else if (!existing.isEmpty())
        writeBytes(work.path(existing), "kept");
    const QStringList before = work.names();

    const Outcome outcome = work.run(arguments + QStringList{QStringLiteral("--no-overwrite")});
    if (message.isEmpty()) {
        QCOMPARE(outcome.status, 0);
        QVERIFY(work.names().size() > before.size());
        return;
    }
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message), outcome.err.constData());
    QCOMPARE(work.names(), before);
    if (!existing.isEmpty() && !existing.startsWith(u"link:"))
        QCOMPARE(readBytes(work.path(existing)), QByteArray("kept"));
}

// A disk that fills while the third piece is written: the first two stay
// whole, the third is taken away again, the fourth is never begun, and the
// message says which were made.
void TestSplit::diskFullPartWay()
{
    // First a run without a limit, whose pieces serve as the model for sizes and bytes, then the
    // same split under a limit on the size of a file, which stands in for the full disk.
    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    // Pieces of 1, 1, 6 and 2 s: only the third is larger than the limit.
    const QStringList arguments = {QStringLiteral("--split-at"), QStringLiteral("1000,2000,8000"),
                                   QStringLiteral("concert.mp3")};
    const Outcome whole = work.run(arguments + QStringList{QStringLiteral("--output-dir"), QStringLiteral("whole")});
    QCOMPARE(whole.status, 0);
    const auto wholePiece = [&work](int n) {
        return readBytes(work.path(QStringLiteral("whole/Split - concert - %1.mp3").arg(n)));
    };
    // The third piece has to be the largest by far for the limit to stop it alone, and this is
    // verified before it is relied on.
    const qint64 third = wholePiece(3).size();
    QVERIFY(third > wholePiece(1).size() && third > wholePiece(2).size() && third > wholePiece(4).size());

    RunSetup setup;
    // One byte less than the third piece needs, so the write fails at its very end, when almost
    // all of the piece is there and has to be taken away again.
    setup.fileSizeLimit = rlim_t(third - 1);
    const Outcome outcome = work.run(arguments, setup);
    QCOMPARE(outcome.status, 1);
    // The message names the file, the piece's number of the count and which pieces exist, so it is
    // checked at both ends and leaves the system's own words in the middle open.
    QVERIFY2(outcome.err.startsWith("mp3parvane: unable to write to Split - concert - 3.mp3 (piece 3 of 4): ")
                 && outcome.err.endsWith("; pieces 1 and 2 were made, none after it\n"),
             outcome.err.constData());
    QCOMPARE(QString::fromUtf8(outcome.out),
             QStringLiteral("Made Split - concert - 1.mp3 (%1 bytes)\nMade Split - concert - 2.mp3 (%2 bytes)\n")
                 .arg(wholePiece(1).size())
                 .arg(wholePiece(2).size()));
    // The pieces made before the failure must be the same as in the run without a limit, not
    // merely present.
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - concert - 1.mp3"))), wholePiece(1));
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - concert - 2.mp3"))), wholePiece(2));
    QVERIFY(!QFileInfo::exists(work.path(QStringLiteral("Split - concert - 3.mp3"))));
    QVERIFY(!QFileInfo::exists(work.path(QStringLiteral("Split - concert - 4.mp3"))));
}



// Interrupted in the middle of a long run, the program says which pieces
// were made, ends as the signal ends it, leaves exactly those pieces and
// nothing half made beside them, and the file that stood under a later
// piece's name whole. With several sources, the message names the source
// being split and those split before it.
void TestSplit::interruptedLeavesNoHalfPiece_data()
{
    // In the second row the first source runs to its end before the one that is interrupted, so
    // the message has a source to report as finished.
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("one source") << QStringList{"concert.mp3"};
    QTest::newRow("the second of two") << QStringList{"a.mp3", "concert.mp3"};
}

void TestSplit::interruptedLeavesNoHalfPiece()
{
    // Runs the split through a pipe of one page, sends the signal after the first piece of the
    // last source is reported, and compares the message with what is on the disk.
    QFETCH(QStringList, sources);
    Workspace work;
    for (const QString &source : sources)
        writeBytes(work.path(source), longRecording());
    // Under a name far down the run. At the time of the signal the program can be about 91 lines
    // ahead of the test, so piece 150 is out of its reach and the old file must survive.
    writeBytes(work.path(QStringLiteral("Split - concert - 150.mp3")), "precious");
    ThrottledRun run(work, QStringList{"--split-every", "1000"} + sources);
    // The text names a piece of concert.mp3, so with two sources the test has by then read all
    // lines of the first one.
    QVERIFY(run.readUntil("Made Split - concert - 001.mp3"));
    ::kill(pid_t(run.process().processId()), SIGINT);
    run.finish();
    // QProcess reports a program ended by a signal as crashed. Had the program caught the signal
    // and left with a code of its own, this would read NormalExit.
    QCOMPARE(run.process().exitStatus(), QProcess::CrashExit);
    const QByteArray err = run.process().readAllStandardError();
    QVERIFY2(err.startsWith(sources.size() > 1 ? "mp3parvane: concert.mp3: stopped " : "mp3parvane: stopped "),
             err.constData());
    if (sources.size() > 1)
        QVERIFY2(err.endsWith("; split before it: a.mp3\n"), err.constData());
    // The count is taken from the message and then held against the files: pieces 1 to `made` have
    // to exist, together with the old file under 150, hence `made` + 1 names.
    const int made = madeCount(err);
    QVERIFY2(made >= 1 && made < 150, err.constData());
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - concert - 150.mp3"))), QByteArray("precious"));
    QStringList names = work.names().filter(QStringLiteral("Split - concert - "));
    QCOMPARE(names.size(), made + 1);
    for (int i = 1; i <= made; ++i)
        QVERIFY(names.contains(QStringLiteral("Split - concert - %1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
    // Names with ".parvane-" in them would be pieces still being written. None may be left behind
    // by the interruption.
    QVERIFY(work.names().filter(QStringLiteral(".parvane-")).isEmpty());
}

// A source changed while its pieces are made stops the run before a piece
// of another file is made: one that grew, and one written in place with its
// time of modification put back (its time of change still moves).
void TestSplit::sourceChangedDuringARun_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("appended to") << false;
    QTest::newRow("written in place, its time put back") << true;
}

void TestSplit::sourceChangedDuringARun()
{
    // The change is made between two pieces of a run that is held back by its pipe, so it is
    // certain to fall in the middle. The program must notice it by itself and stop with status 1.
    QFETCH(bool, inPlace);
    Workspace work;
    writeBytes(work.path(QStringLiteral("concert.mp3")), longRecording());
    ThrottledRun run(work, {QStringLiteral("--split-every"), QStringLiteral("1000"), QStringLiteral("concert.mp3")});
    QVERIFY(run.readUntil("Made Split - concert - 001.mp3"));
    {
        const QByteArray path = nameBytes(work.path(QStringLiteral("concert.mp3")));
        // The size and times are read before the change: the size tells where to write, the times
        // are put back afterwards.
        struct stat before = {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        // O_APPEND is left out for writing in place, because on Linux it would send a positioned
        // write to the end of the file as well.
        const FileDescriptor source(::open(path.constData(), O_WRONLY | O_CLOEXEC | (inPlace ? 0 : O_APPEND)));
        QVERIFY(source.isOpen());
        const QByteArray noise(4000, '\x55');
        // In place, the 4000 bytes go 20000 before the end, so the file keeps its size. Otherwise
        // they are added behind it and the size alone gives the change away.
        QCOMPARE(inPlace ? ::pwrite(source.get(), noise.constData(), size_t(noise.size()), before.st_size - 20000)
                         : ::write(source.get(), noise.constData(), size_t(noise.size())),
                 ssize_t(noise.size()));
        if (inPlace) {
            // Reading and modification times are set back to what they were. The time of change
            // cannot be set this way; the system moves it with the write and with this call too.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::futimens(source.get(), times), 0);
        }
    }
    run.finish();
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), 1);
    const QByteArray err = run.process().readAllStandardError();
    QVERIFY2(err.contains("mp3parvane: concert.mp3 was changed during the run") && err.endsWith("none after it\n"),
             err.constData());
    // A late piece must be missing, which shows that the run stopped and did not merely complain
    // at the end.
    QVERIFY(!QFileInfo::exists(work.path(QStringLiteral("Split - concert - 150.mp3"))));
}

void TestSplit::targetsByWhatTheyAre_data()
{
    QTest::addColumn<QStringList>("steps");     // made before the run: "dir:NAME", "link:TARGET>NAME",
                                                // "hard:TARGET>NAME", "fifo:NAME", "mp3:NAME", "text:NAME",
                                                // "beatles:NAME" (a sheet of two tracks)
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");         // standard input; empty: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");    // on standard error; empty: none
    QTest::addColumn<QStringList>("made");      // the names the run adds

    // The two tracks of the sheet have the same title and different performers. The folder by
    // performer is all that keeps their pieces apart.
    const QStringList sheetSplit = {"--split-cue", "s.cue", "--output-dir", "out", "--name", "{performer}/{title}"};
    // One performer's folder is a link to the other's, so two different paths lead to one file.
    // Comparing the paths as text would not show this.
    QTest::newRow("pieces of a sheet meet through a linked folder")
        << QStringList{"mp3:rec.mp3", "beatles:s.cue", "dir:out/Beatles", "link:Beatles>out/The Beatles"}
        << sheetSplit << QString() << 1
        << QByteArray("pieces 1 and 2 would be written to one file, out/Beatles/Intro.mp3 and out/The "
                      "Beatles/Intro.mp3 are the same")
        << QStringList();
    // The same sheet and the same pattern with two real folders is fine: the clash above came from
    // the link alone.
    QTest::newRow("pieces of a sheet in two real folders")
        << QStringList{"mp3:rec.mp3", "beatles:s.cue", "dir:out/Beatles", "dir:out/The Beatles"} << sheetSplit
        << QString() << 0 << QByteArray() << QStringList{"out/Beatles/Intro.mp3", "out/The Beatles/Intro.mp3"};
    // Here the clash is between sources and not between pieces of one, so the first source is
    // still split and its two pieces are made.
    QTest::newRow("two sources through a linked folder")
        << QStringList{"dir:d1", "link:d1>d2", "mp3:d1/x.mp3", "mp3:d1/y.mp3"}
        << QStringList{"--split-parts", "2", "--name", "{n}", "d1/x.mp3", "d2/y.mp3"} << QString() << 1
        << QByteArray("the pieces of d1/x.mp3 and of d2/y.mp3 would both be named d2/1.mp3: put {source} in "
                      "--name, or split them one at a time")
        << QStringList{"d1/1.mp3", "d1/2.mp3"};
    // The names differ in the letter case of the source's extension, which the pieces do not take
    // over. As {source} is already in the pattern, the message does not advise putting it there.
    QTest::newRow("two sources, {source} in the name already")
        << QStringList{"dir:d1", "link:d1>d2", "mp3:d1/x.mp3", "mp3:d1/x.MP3"}
        << QStringList{"--split-parts", "2", "--name", "{source}{n}", "d1/x.mp3", "d2/x.MP3"} << QString() << 1
        << QByteArray("would both be named d2/x1.mp3: split them one at a time") << QStringList{"d1/x1.mp3", "d1/x2.mp3"};
    // The link alias leads to the workspace itself, so the path through it is the first piece. The
    // sheet is refused before the pieces are made.
    QTest::newRow("the cue sheet onto a piece through a linked folder")
        << QStringList{"mp3:a.mp3", "link:.>alias"}
        << QStringList{"--split-parts", "2", "a.mp3", "--write-cue", "alias/Split - a - 1.mp3"} << QString() << 1
        << QByteArray("the cue sheet cannot be written to alias/Split - a - 1.mp3: a piece goes there; nothing was "
                      "written")
        << QStringList();
    // The first piece of a.mp3 would be a1.mp3, which is itself a source of this run. Writing it
    // would destroy that source before its turn; a1.mp3 is split normally.
    QTest::newRow("another source under a piece's name")
        << QStringList{"mp3:a.mp3", "mp3:a1.mp3"}
        << QStringList{"--split-parts", "2", "--name", "{source}{n}", "a.mp3", "a1.mp3"} << QString() << 1
        << QByteArray("piece 1 of a.mp3 cannot be saved as a1.mp3, because that is a1.mp3, another MP3 this run "
                      "splits, and the original is never altered")
        << QStringList{"a11.mp3", "a12.mp3"};
    // a1.mp3 holds no audio and is bound to fail, but it was named as a source and keeps its
    // protection. Both sources fail, so nothing is made.
    QTest::newRow("a source that fails under another's piece's name")
        << QStringList{"mp3:a.mp3", "text:a1.mp3"}
        << QStringList{"--split-parts", "2", "--name", "{source}{n}", "a.mp3", "a1.mp3"} << QString() << 1
        << QByteArray("piece 1 of a.mp3 cannot be saved as a1.mp3, because that is a1.mp3, another MP3 this run "
                      "splits")
        << QStringList();
    QTest::newRow("a sheet from standard input")
        << QStringList{"mp3:rec.mp3", "beatles:s.cue"}
        << QStringList{"--split-cue", "/dev/stdin", "--name", "{n}"} << QStringLiteral("s.cue") << 0 << QByteArray()
        << QStringList{"1.mp3", "2.mp3"};
    // The name of the source is taken from the path given, hence "stdin" in the names of the
    // pieces, which go into the current folder and not to /dev.
    QTest::newRow("a source from standard input")
        << QStringList{"mp3:rec.mp3"} << QStringList{"--split-parts", "2", "/dev/stdin"} << QStringLiteral("rec.mp3")
        << 0 << QByteArray() << QStringList{"Split - stdin - 1.mp3", "Split - stdin - 2.mp3"};
    // Opening a pipe for writing would wait for a reader. It is recognised by its kind before any
    // piece is begun, so piece 1 is not made either.
    QTest::newRow("a pipe under a piece's name")
        << QStringList{"mp3:a.mp3", "fifo:Split - a - 2.mp3"} << QStringList{"--split-parts", "3", "a.mp3"}
        << QString() << 1
        << QByteArray("piece 2 cannot be saved as Split - a - 2.mp3: it is a pipe, not a regular file")
        << QStringList();
    // The link's target decides here: a link to a regular file or to nothing would be replaced, a
    // link to a device is refused.
    QTest::newRow("a link to a device under a piece's name")
        << QStringList{"mp3:a.mp3", "link:/dev/null>Split - a - 1.mp3"} << QStringList{"--split-parts", "3", "a.mp3"}
        << QString() << 1
        << QByteArray("piece 1 cannot be saved as Split - a - 1.mp3: it is a device, not a regular file")
        << QStringList();
    QTest::newRow("a folder under a piece's name")
        << QStringList{"mp3:a.mp3", "dir:Split - a - 3.mp3"} << QStringList{"--split-parts", "3", "a.mp3"}
        << QString() << 1 << QByteArray("piece 3 cannot be saved as Split - a - 3.mp3: Is a directory")
        << QStringList();
    QTest::newRow("the cue sheet into a pipe")
        << QStringList{"mp3:a.mp3", "fifo:a.cue"} << QStringList{"--split-parts", "2", "a.mp3", "--write-cue", "a.cue"}
        << QString() << 1
        << QByteArray("the cue sheet cannot be written to a.cue: it is a pipe, not a regular file; nothing was "
                      "written")
        << QStringList();
    QTest::newRow("the cue sheet where no folder can be made")
        << QStringList{"mp3:a.mp3"} << QStringList{"--split-parts", "2", "a.mp3", "--write-cue", "a.mp3/a.cue"}
        << QString() << 1 << QByteArray("the cue sheet cannot be written to a.mp3/a.cue: Not a directory")
        << QStringList();
    // The folder cannot be made because the name is taken by the link, and cannot be used because
    // the link leads nowhere. The message says this and not just that it exists.
    QTest::newRow("a folder of the pattern is a link that leads nowhere")
        << QStringList{"mp3:a.mp3", "link:nowhere>sub"} << QStringList{"--split-parts", "2", "a.mp3", "--name", "sub/{n}"}
        << QString() << 1 << QByteArray("cannot make the folder sub: sub is a link that leads nowhere")
        << QStringList();
    // Two detours at once, a hard link for the name and a folder left again by "..". The piece
    // would still be the source.
    QTest::newRow("a hard link to the source under a piece's name, with '..'")
        << QStringList{"mp3:a.mp3", "dir:sub", "hard:a.mp3>Split - a - 2.mp3"}
        << QStringList{"--split-parts", "2", "a.mp3", "--output-dir", "sub/.."} << QString() << 1
        << QByteArray("piece 2 cannot be saved as sub/../Split - a - 2.mp3, because that is the MP3 you are splitting")
        << QStringList();
}

// Two names are one file when they lead to one folder and one name in it,
// whatever links or spellings stand between; a source, a sheet read or a
// pipe is never a piece; a sheet or a source read from standard input sends
// its pieces into the current folder. The dry run refuses what the run
// refuses, with the same words, and writes nothing.
void TestSplit::targetsByWhatTheyAre()
{
    // Sets the scene from the row's steps, takes a picture of the whole workspace, and compares it
    // after the dry run and after the run.
    QFETCH(QStringList, steps);
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, made);

    Workspace work;
    // A step is its kind, a colon and a name, or a target, ">" and a name. Without ">" the last
    // section is the whole, so `name` is right for both forms.
    for (const QString &step : steps) {
        const QString what = step.section(QLatin1Char(':'), 1);
        // For a symbolic link the target is used as written, so "d1" is read from the link's own
        // folder. For a hard link it is first made a path in the workspace, because it has to
        // exist there.
        const QString target = what.section(QLatin1Char('>'), 0, 0);
        const QByteArray name = nameBytes(work.path(what.section(QLatin1Char('>'), -1)));
        if (step.startsWith(u"dir:"))
            QVERIFY(QDir(work.path()).mkpath(what));
        else if (step.startsWith(u"link:"))
            QCOMPARE(::symlink(nameBytes(target).constData(), name.constData()), 0);
        else if (step.startsWith(u"hard:"))
            QCOMPARE(::link(nameBytes(work.path(target)).constData(), name.constData()), 0);
        else if (step.startsWith(u"fifo:"))
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        else if (step.startsWith(u"mp3:"))
            work.add(QStringLiteral("cbr.mp3"), what);
        else if (step.startsWith(u"text:"))
            writeBytes(work.path(what), "not audio at all");
        else if (step.startsWith(u"beatles:"))
            writeBytes(work.path(what), sheet({"FILE \"rec.mp3\" MP3", "TRACK 01 AUDIO", "TITLE \"Intro\"",
                                               "PERFORMER \"Beatles\"", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                                               "TITLE \"Intro\"", "PERFORMER \"The Beatles\"", "INDEX 01 00:00:40"},
                                              "\r\n", false));
    }
    const QMap<QString, QByteArray> before = filesOf(work);
    RunSetup setup;
    // Standard input comes from the file named in the row. The rows that read /dev/stdin see it as
    // their sheet or source.
    if (!input.isEmpty())
        setup.stdinFile = work.path(input);

    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")}, setup);
    QCOMPARE(dry.status, status);
    QVERIFY2(message.isEmpty() ? dry.err.isEmpty() : dry.err.contains(message), dry.err.constData());
    // Compares bytes, links and folders and not just names, so a dry run that made a folder or
    // touched a file would be caught.
    QCOMPARE(filesOf(work), before);
    const Outcome outcome = work.run(arguments, setup);
    QCOMPARE(outcome.status, status);
    QVERIFY2(message.isEmpty() ? outcome.err.isEmpty() : outcome.err.contains(message), outcome.err.constData());
    // What stood there keeps its bytes; the run adds the pieces said, and
    // says each.
    QMap<QString, QByteArray> after = filesOf(work);
    for (const QString &name : made) {
        QVERIFY2(after.contains(name), qPrintable(name));
        // More than 1000 bytes means that there is audio in the file and not merely a header or an
        // empty shell. What it plays is the concern of other tests.
        QVERIFY2(after.value(name).size() > 1000, qPrintable(name));
        QVERIFY2(outcome.out.contains(nameBytes(QFileInfo(name).fileName()) + " ("), outcome.out.constData());
        after.remove(name);
    }
    // Everything that was there before must have the same bytes or the same target, with the
    // exception of names the row expects to be written.
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        if (!made.contains(file.key()))
            QCOMPARE(after.value(file.key()), file.value());
    }
    // The pieces expected were taken out of the map above, so what is left must have been there
    // before. A folder or a temporary file the run left behind would fail here.
    for (const QString &name : after.keys())
        QVERIFY2(before.contains(name), qPrintable(name));
    // One line for each piece, so refused runs say of nothing that it was made.
    QCOMPARE(outcome.out.count("Made "), made.size());
}

// The report of a split is never written into a file the run reads: standard
// output appended to the source is refused before anything is made. A cue
// sheet written to standard output stands there alone, the report on
// standard error, and names the source from the current folder.
void TestSplit::reportAndSheetOnStandardOutput()
{
    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("a.mp3"));
    // Standard output is opened for appending to the recording, as a shell does with >>. Each line
    // of a report would then change the file while it is being read.
    RunSetup intoSource;
    intoSource.stdoutFile = work.path(QStringLiteral("a.mp3"));
    intoSource.appendStdout = true;
    // A split, its dry run and a single cut: all of them would print something, so all are
    // refused, even the dry run that writes no file.
    for (const QStringList &arguments : {QStringList{"--split-parts", "3", "a.mp3"},
                                         QStringList{"--split-parts", "3", "a.mp3", "--dry-run"},
                                         QStringList{"--split-time", "0-500", "a.mp3"}}) {
        const Outcome outcome = work.run(arguments, intoSource);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains("standard output goes to a.mp3, so the report would be written into it"),
                 outcome.err.constData());
        QCOMPARE(readBytes(work.path(QStringLiteral("a.mp3"))), source);
        QCOMPARE(work.names(), QStringList{"a.mp3"});
    }

    // Two spellings of standard output. In both cases the sheet has it for itself, so that it can
    // be piped on as a clean sheet.
    for (const QString &sheetName : {QStringLiteral("-"), QStringLiteral("/dev/stdout")}) {
        for (const bool dryRun : {true, false}) {
            QStringList arguments = {"--split-parts", "2", "a.mp3", "--write-cue", sheetName};
            if (dryRun)
                arguments << QStringLiteral("--dry-run");
            const Outcome outcome = work.run(arguments);
            QCOMPARE(outcome.status, 0);
            // The FILE line stands first or behind the lines on the whole sheet. It has the name
            // alone, as a sheet with no file of its own is taken to lie in the current folder.
            QVERIFY2(outcome.out.startsWith("FILE \"a.mp3\" MP3\r\n") || outcome.out.contains("\r\nFILE \"a.mp3\" MP3\r\n"),
                     outcome.out.constData());
            // A "Made" line or a tab would be part of the report. Those lines must be on standard
            // error instead, the plan for a dry run and the "Made" lines for a run.
            QVERIFY2(!outcome.out.contains("Made") && !outcome.out.contains("\t"), outcome.out.constData());
            QVERIFY2(outcome.err.contains(dryRun ? "\tSplit - a - 2.mp3" : "Made Split - a - 2.mp3"), outcome.err.constData());
        }
    }
}

// A run of many sources holds one open at a time, and a split into many
// folders one folder at a time: each works within a limit of open files far
// below the count of sources or folders.
void TestSplit::manySourcesFewDescriptors()
{
    Workspace work;
    // The pattern holds {source}, or all sixty sources would ask for the same two names.
    QStringList arguments = {"--split-parts", "2", "--name", "{source} {n}", "--output-dir", "out"};
    for (int i = 0; i < 60; ++i) {
        work.add(QStringLiteral("cbr.mp3"), QStringLiteral("s%1.mp3").arg(i));
        arguments << QStringLiteral("s%1.mp3").arg(i);
    }
    RunSetup few;
    // 32 descriptors against 60 sources, and against 40 folders further down. A run that kept each
    // one open would fail about halfway.
    few.openFilesLimit = 32;
    const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")}, few);
    QCOMPARE(dry.status, 0);
    // Sixty sources of two parts give 120 lines, and later as many files and "Made" lines. The dry
    // run needs the limit too, since it plans all sources.
    QCOMPARE(dryRunLines(dry.out).size(), 120);
    const Outcome outcome = work.run(arguments, few);
    QVERIFY2(outcome.status == 0, outcome.err.constData());
    QCOMPARE(outcome.out.count("Made "), 120);
    QCOMPARE(QDir(work.path(QStringLiteral("out"))).entryList(QDir::Files).size(), 120);

    // Pieces in more folders than the limit: each folder is held only while
    // its pieces are made.
    const Outcome folders = work.run({"--split-parts", "40", "--name", "{n}/x", "s0.mp3"}, few);
    QVERIFY2(folders.status == 0, folders.err.constData());
    QCOMPARE(folders.out.count("Made "), 40);
}

// A file the system keeps from being replaced (immutable) under a piece's
// name is refused by the dry run and the run alike, before a piece is made.
void TestSplit::immutableTarget()
{
    // The file is made immutable by an attribute of the file system, so its permissions look
    // ordinary. The rename that puts a piece in place would fail at the end, and the test asks
    // that this be found at the start.
    Workspace work;
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("a.mp3"));
    writeBytes(work.path(QStringLiteral("Split - a - 2.mp3")), "kept");
    const FileDescriptor kept(::open(nameBytes(work.path(QStringLiteral("Split - a - 2.mp3"))).constData(),
                                     O_RDONLY | O_CLOEXEC));
    QVERIFY(kept.isOpen());
    // The present flags are read first, so that one bit can be added and the rest put back
    // unchanged later.
    int flags = 0;
    if (::ioctl(kept.get(), FS_IOC_GETFLAGS, &flags) != 0)
        QSKIP("this file system keeps no such flags");
    // Setting this flag takes a privilege that ordinary users lack, so the test is skipped and not
    // failed where it cannot be set.
    const int immutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(kept.get(), FS_IOC_SETFLAGS, &immutable) != 0)
        QSKIP("making a file immutable needs the superuser and a file system that keeps the flag");
    const QStringList before = work.names();
    for (const bool dryRun : {true, false}) {
        QStringList arguments = {"--split-parts", "2", "a.mp3"};
        if (dryRun)
            arguments << QStringLiteral("--dry-run");
        const Outcome outcome = work.run(arguments);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains("piece 2 cannot be saved as Split - a - 2.mp3: it is immutable or "
                                      "append-only, so it cannot be replaced"),
                 outcome.err.constData());
        QCOMPARE(work.names(), before);
    }
    ::ioctl(kept.get(), FS_IOC_SETFLAGS, &flags);
    // The flags were put back before this: an immutable file cannot be deleted, and the workspace
    // has to be cleared away. The bytes show that neither run got at the file.
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - a - 2.mp3"))), QByteArray("kept"));
}

// The folder of the pieces is opened once: renamed during the run, with a
// link to another folder put under its old name, it still gets every piece,
// and the other folder none.
void TestSplit::folderMovedDuringARun()
{
    // The swap happens while the pipe holds the program back, after the first piece and well
    // before the last. A program that built each path anew would follow the link and write into
    // the other folder.
    Workspace work;
    writeBytes(work.path(QStringLiteral("concert.mp3")), longRecording());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("elsewhere")));
    ThrottledRun run(work, {QStringLiteral("--split-every"), QStringLiteral("1000"), QStringLiteral("concert.mp3"),
                            QStringLiteral("--output-dir"), QStringLiteral("out")});
    QVERIFY(run.readUntil("Made out/Split - concert - 001.mp3"));
    // The rename keeps the folder itself and changes its name, so a program that holds it open
    // still reaches it. The old name then leads to "elsewhere".
    QVERIFY(QDir(work.path()).rename(QStringLiteral("out"), QStringLiteral("moved")));
    QCOMPARE(::symlink("elsewhere", nameBytes(work.path(QStringLiteral("out"))).constData()), 0);
    run.finish();
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), 0);
    // Counted from the whole report, which still uses the old name, as that is what was asked for.
    // The recording is long enough for more than 150 pieces.
    const int made = int(run.out().count("Made out/"));
    QVERIFY(made > 150);
    // Hidden files are counted as well, so a temporary file left in the folder would make the
    // numbers differ.
    QCOMPARE(QDir(work.path(QStringLiteral("moved"))).entryList(QDir::Files | QDir::Hidden).size(), made);
    QCOMPARE(QDir(work.path(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Links in the way of a piece are replaced by the piece; what they lead to,
// outside the output folder, keeps its bytes.
void TestSplit::linksInTheWayAreReplaced()
{
    // The two kinds of link are laid in the way of the two pieces. Writing through either would
    // change a file outside the output folder, so the pieces must take over the names and not the
    // files.
    Workspace work;
    work.add(QStringLiteral("vbr_xing.mp3"), QStringLiteral("src.mp3"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("od")));
    writeBytes(work.path(QStringLiteral("precious.txt")), "precious");
    writeBytes(work.path(QStringLiteral("hard.txt")), "hard");
    // The target is relative to the link's folder, od, and so climbs one level to reach the file
    // in the workspace.
    QCOMPARE(::symlink("../precious.txt", nameBytes(work.path(QStringLiteral("od/Split - src - 1.mp3"))).constData()), 0);
    QCOMPARE(::link(nameBytes(work.path(QStringLiteral("hard.txt"))).constData(),
                    nameBytes(work.path(QStringLiteral("od/Split - src - 2.mp3"))).constData()),
             0);
    const Outcome outcome = work.run(
        {QStringLiteral("--split-at"), QStringLiteral("500"), QStringLiteral("src.mp3"), QStringLiteral("--output-dir"),
         QStringLiteral("od")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(readBytes(work.path(QStringLiteral("precious.txt"))), QByteArray("precious"));
    QCOMPARE(readBytes(work.path(QStringLiteral("hard.txt"))), QByteArray("hard"));
    for (const char *name : {"od/Split - src - 1.mp3", "od/Split - src - 2.mp3"}) {
        struct stat info = {};
        // lstat looks at the name itself without following a link. A regular file with a single
        // name means that both links are gone from the folder and the pieces are files of their
        // own.
        QCOMPARE(::lstat(nameBytes(work.path(QLatin1String(name))).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_size > 1000);
    }
    // Nothing but the two pieces may be left in the folder; System and Hidden bring in leftover
    // links and temporary files.
    QCOMPARE(QDir(work.path(QStringLiteral("od"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"Split - src - 1.mp3", "Split - src - 2.mp3"}));
}

// A source whose name is not UTF-8 is read by its bytes: the pieces get
// names of those bytes and the source's tags.
void TestSplit::sourceNameNotUtf8()
{
    Workspace work;
    const QByteArray source = readBytes(fixture(QStringLiteral("tagged.mp3")));
    // The byte e9 alone is no valid UTF-8, so this name cannot pass through a QString unharmed. It
    // is kept as bytes here and in all calls that use it.
    const QByteArray name = nameBytes(work.path(QString())) + "caf\xe9.mp3";
    {
        const FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        QVERIFY(fd.isOpen());
        QCOMPARE(::write(fd.get(), source.constData(), size_t(source.size())), ssize_t(source.size()));
    }
    TagLib::MPEG::File original(nameBytes(fixture(QStringLiteral("tagged.mp3"))).constData(), false);
    QVERIFY(original.hasID3v2Tag());
    // The wanted artist is read from the fixture and not from the copy, since the question is
    // whether the program could read the tags of a file with such a name.
    const QString wanted = QString::fromStdString(original.ID3v2Tag()->artist().to8Bit(true));
    QVERIFY(!wanted.isEmpty());

    QProcess process;
    process.setWorkingDirectory(work.path());
    // QProcess takes its arguments as QString, so the name is made by the shell: printf turns the
    // octal 351 into the byte e9. The program's path is handed over as $0, and exec makes its exit
    // code the shell's.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                              QStringLiteral("exec \"$0\" --split-at 500 \"$(printf 'caf\\351.mp3')\""),
                                              QStringLiteral(PARVANE_BINARY)});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(process.readAllStandardOutput().startsWith("Made Split - caf\xe9 - 1.mp3 ("), "");
    // The pieces must have the same raw byte in their names. A replacement character in its place
    // would make them unreachable under these names.
    for (const QByteArray &piece : {QByteArray("Split - caf\xe9 - 1.mp3"), QByteArray("Split - caf\xe9 - 2.mp3")}) {
        const QByteArray path = nameBytes(work.path(QString())) + piece;
        QCOMPARE(::access(path.constData(), F_OK), 0);
        TagLib::MPEG::File made(path.constData(), false);
        QVERIFY(made.hasID3v2Tag());
        QCOMPARE(QString::fromStdString(made.ID3v2Tag()->artist().to8Bit(true)), wanted);
        ::unlink(path.constData());
    }
    ::unlink(name.constData());
}

void TestSplit::progressOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("what"); // what the progress line says it is doing; empty: no line

    QTest::newRow("writing") << QStringList{"--split-every", "2000", "concert.mp3"} << QByteArray("Writing pieces: ");
    QTest::newRow("seeking silence") << QStringList{"--split-silence", "concert.mp3", "--min-silence", "0.5",
                                                    "--min-length", "0"}
                                     << QByteArray("Seeking silence: ");
    QTest::newRow("quiet") << QStringList{"--split-every", "2000", "concert.mp3", "--quiet"} << QByteArray();
    QTest::newRow("a dry run") << QStringList{"--split-every", "2000", "concert.mp3", "--dry-run"} << QByteArray();
}

// With standard error on a terminal, a line shows how far the work has
// come, redrawn in place and taken away at the end; --quiet silences it and
// everything else but errors.
void TestSplit::progressOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, what);

    Workspace work;
    work.add(QStringLiteral("pauses.mp3"), QStringLiteral("concert.mp3"));
    // Standard error is a terminal for this run, and what is written to it is kept apart in
    // outcome.terminal.
    RunSetup setup;
    setup.terminal = true;
    const Outcome outcome = work.run(arguments, setup);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    // Rows without a progress line expect an empty terminal. The dry run still prints its plan on
    // standard output, while --quiet leaves that empty too.
    if (what.isEmpty()) {
        QCOMPARE(outcome.terminal, QByteArray());
        QCOMPARE(outcome.out.isEmpty(), arguments.contains(u"--quiet"));
        return;
    }
    // Each drawing starts by going back to the first column, so the very first output is a
    // carriage return. The line has to reach 100% before it is taken away.
    QVERIFY2(outcome.terminal.startsWith("\r" + what), outcome.terminal.constData());
    QVERIFY2(outcome.terminal.contains(what + "100%"), outcome.terminal.constData());
    // The line is cleared at the end, so the shell's prompt starts clean.
    QVERIFY2(outcome.terminal.endsWith("\r\033[K"), outcome.terminal.constData());
    QVERIFY(outcome.out.contains("Made Split - concert - 1.mp3"));
}

namespace {

// Layer I frames (48 kHz stereo, 128 kbit/s, 384 samples each) that decode
// to silence: a header and no bits allocated to any subband. ffmpeg makes
// no layer I; these stand in for a recording of it.
QByteArray layerOneFrames(int count)
{
    // One frame is 12 * 128000 / 48000 = 32 slots of four bytes, 128 bytes. All but the header is
    // zero, so no subband has bits and the frame decodes to silence. The 250 frames used by the
    // tests last 250 * 384 / 48000 = 2 s.
    QByteArray frame(128, '\0');
    frame[0] = char(0xff);
    frame[1] = char(0xff);
    frame[2] = char(0x44);
    return frame.repeated(count);
}

// A source of layer I or II audio in the workspace as in.mp2: the fixture
// named, or, for "layer I", the frames above.
QByteArray addStandAloneSource(Workspace &work, const QString &source)
{
    // Returns the bytes in both cases, so that the test can compare the pieces with them and check
    // the source at the end.
    if (source == u"layer I") {
        const QByteArray bytes = layerOneFrames(250);
        writeBytes(work.path(QStringLiteral("in.mp2")), bytes);
        return bytes;
    }
    return work.add(source, QStringLiteral("in.mp2"));
}

// The frame whose samples hold sample `at` of all the frames hold; the
// count of frames for -1, the end.
qint64 frameHolding(const ReferenceFrames &frames, qint64 at)
{
    // Adds up frames until the sample asked for lies inside one. With 1152 samples a frame, 22050
    // is in frame 19, which covers 21888 to 23039, and 1152, the first sample behind frame 0, is
    // in frame 1. For -1 the loop is not entered and the count is returned.
    qint64 before = 0;
    for (size_t k = 0; at >= 0 && k < frames.samples.size(); ++k) {
        if (at < before + frames.samples[k])
            return qint64(k);
        before += frames.samples[k];
    }
    return qint64(frames.samples.size());
}

// The samples of frames [first, end).
qint64 samplesOf(const ReferenceFrames &frames, qint64 first, qint64 end)
{
    // The end is not counted, so equal numbers give 0. With `first` at 0 this is also the sample
    // at which frame `end` starts.
    qint64 total = 0;
    for (qint64 k = first; k < end; ++k)
        total += frames.samples[size_t(k)];
    return total;
}

// The bytes without a leading ID3v2 tag, by the size its header gives.
QByteArray withoutID3v2(const QByteArray &bytes)
{
    // A file without the tag, or too short for its header, comes back as it is. Without this a
    // piece made with --no-tags would lose its first bytes.
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return bytes;
    // Ten bytes of header, and ten more for a footer when its flag is set; the size in the header
    // counts neither.
    qint64 size = 10 + ((uchar(bytes[5]) & 0x10) ? 10 : 0);
    // The four size bytes have 7 bits each, the first the highest: the shifts are 21, 14, 7 and 0.
    // The bytes 0, 0, 1, 72 stand for 128 + 72 = 200.
    for (int i = 6; i < 10; ++i)
        size += qint64(uchar(bytes[i]) & 0x7f) << (7 * (9 - i));
    return bytes.mid(size);
}

} // namespace

void TestSplit::framesThatStandAlone_data()
{
    // The places are given in samples, so that the test can find the frames that hold them by
    // counting, without using the times the program prints.
    QTest::addColumn<QString>("source");       // a fixture, or "layer I"
    QTest::addColumn<QStringList>("arguments"); // in.mp2 is the source
    // The places of the cut in samples, every sample of the frames counted:
    // FROM and TO, or where the pieces meet; -1 the end.
    QTest::addColumn<QList<qint64>>("places");
    QTest::addColumn<QByteArray>("refusal");

    // The rows below are worked out from these facts of the fixture, so they are verified first:
    // 77 frames of 1152 samples are 88704, or 2.01 s at 44100 Hz.
    const ReferenceFrames two = referenceFrames(fixture(QStringLiteral("layer2.mp2")));
    QVERIFY(two.rate == 44100 && two.samples.size() == 77 && two.samples.front() == 1152);
    const qint64 length = samplesOf(two, 0, qint64(two.samples.size()));
    const QString layerTwo = QStringLiteral("layer2.mp2");

    QTest::newRow("a time, layer II") << layerTwo << QStringList{"--split-time", "500-1500", "in.mp2"}
                                      << QList<qint64>{22050, 66150} << QByteArray();
    QTest::newRow("a time to the end") << layerTwo << QStringList{"--split-time", "0.5s-end", "in.mp2"}
                                       << QList<qint64>{22050, -1} << QByteArray();
    // Both ends are tied to the end of the audio: it starts 0.3 s, 13230 samples, before it and
    // lasts 0.2 s, 8820 samples, which leaves 4410 to the end.
    QTest::newRow("a time from the end") << layerTwo << QStringList{"--split-time", "end-0.3s+0.2s", "in.mp2"}
                                         << QList<qint64>{length - 13230, length - 4410} << QByteArray();
    // Places on the first sample of a frame: that frame begins, and ends,
    // the piece of exactly one frame.
    QTest::newRow("one frame, in samples") << layerTwo << QStringList{"--split-time", "1152smp-2304smp", "in.mp2"}
                                           << QList<qint64>{1152, 2304} << QByteArray();
    // 3456 is three times 1152, so the piece holds frames 1 and 2 and stops right before frame 3.
    QTest::newRow("two frames, in samples") << layerTwo << QStringList{"--split-time", "1152smp-3456smp", "in.mp2"}
                                            << QList<qint64>{1152, 3456} << QByteArray();
    QTest::newRow("at places") << layerTwo << QStringList{"--split-at", "500,1500", "in.mp2"}
                               << QList<qint64>{0, 22050, 66150, -1} << QByteArray();
    QTest::newRow("at a place from the end") << layerTwo << QStringList{"--split-at", "end-0.3s", "in.mp2"}
                                             << QList<qint64>{0, length - 13230, -1} << QByteArray();
    // 700 ms at 44100 Hz are 30870 samples. Each place is counted from the start and then set to
    // its frame, so the rounding to frames does not add up from piece to piece.
    QTest::newRow("every 700 ms") << layerTwo << QStringList{"--split-every", "700", "in.mp2"}
                                  << QList<qint64>{0, 30870, 61740, -1} << QByteArray();
    QTest::newRow("three parts") << layerTwo << QStringList{"--split-parts", "3", "in.mp2"}
                                 << QList<qint64>{0, length / 3, 2 * (length / 3), -1} << QByteArray();
    // At 48000 Hz 100 ms are 4800 samples and 1000 ms are 48000. A frame here has 384 samples, so
    // the pieces come closer to the places asked for than in layer II.
    QTest::newRow("a time, layer I") << "layer I" << QStringList{"--split-time", "100-1000", "in.mp2"}
                                     << QList<qint64>{4800, 48000} << QByteArray();
    QTest::newRow("at places, layer I") << "layer I" << QStringList{"--split-at", "250,1000", "in.mp2"}
                                        << QList<qint64>{0, 12000, 48000, -1} << QByteArray();

    // 1000 ms is sample 44100 and 1010 ms sample 44541. Divided by 1152 both give 38, so there is
    // no frame boundary between them.
    QTest::newRow("a time within one frame")
        << layerTwo << QStringList{"--split-time", "1000-1010", "in.mp2"} << QList<qint64>{}
        << QByteArray("cannot cut in.mp2 by time: 1000 ms and 1010 ms fall in the same frame");
    QTest::newRow("a time within one frame, layer I")
        << "layer I" << QStringList{"--split-time", "0-5", "in.mp2"} << QList<qint64>{}
        << QByteArray("0 ms and 5 ms fall in the same frame");
    // Samples 22050 and 22491 are both in frame 19. The first and last pieces would be fine, but a
    // split is made whole or not at all.
    QTest::newRow("two places within one frame")
        << layerTwo << QStringList{"--split-at", "500,510", "in.mp2"} << QList<qint64>{}
        << QByteArray("cannot cut piece 2 (0:00.500 to 0:00.510) of in.mp2: 22050 samples and 22491 samples fall "
                      "in the same frame");
    QTest::newRow("two places within one frame, dry run")
        << layerTwo << QStringList{"--split-at", "500,510", "in.mp2", "--dry-run"} << QList<qint64>{}
        << QByteArray("22050 samples and 22491 samples fall in the same frame");
    // Only the middle piece falls in one frame: a dry run, which works out
    // the first and last pieces alone, finds it too.
    QTest::newRow("a middle piece within one frame, dry run")
        << layerTwo << QStringList{"--split-at", "500,510,1500", "in.mp2", "--dry-run"} << QList<qint64>{}
        << QByteArray("cannot cut piece 2 (0:00.500 to 0:00.510)");
}

// A source of layer I or II is cut by time at frames, without being asked:
// each piece is the source's frames from the one that holds its start to
// the one that holds its end (found here by libmpg123), decodes to every
// sample of them, and standard output says once why and, for each piece,
// where it really starts and ends (nothing with --quiet); a dry run gives
// the same places. Places in one frame make no piece, and nothing is
// written.
void TestSplit::framesThatStandAlone()
{
    // The expected places and reports are built from the frames libmpg123 finds, so the program's
    // own count of frames is checked by another's.
    QFETCH(QString, source);
    QFETCH(QStringList, arguments);
    QFETCH(QList<qint64>, places);
    QFETCH(QByteArray, refusal);

    Workspace work;
    const QByteArray bytes = addStandAloneSource(work, source);
    // A single cut and a split differ in their wording, their names and in that the cut is given
    // an output file. This flag picks between the two all through the test.
    const bool oneCut = arguments.constFirst() == u"--split-time";
    if (oneCut)
        arguments << QStringLiteral("--output") << QStringLiteral("piece.mp3");
    const QStringList before = work.names();
    if (!refusal.isEmpty()) {
        const Outcome outcome = work.run(arguments);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(refusal), outcome.err.constData());
        QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(work.names(), before);
        return;
    }

    const ReferenceFrames frames = referenceFrames(work.path(QStringLiteral("in.mp2")));
    // The same sentence in four versions, by layer and by mode. It must open the report and appear
    // once, however many pieces there are.
    const QByteArray why = (source == u"layer I" ? QByteArray("in.mp2 is MPEG layer I audio")
                                                 : QByteArray("in.mp2 is MPEG layer II audio"))
        + ", whose frames stand alone (no bit reservoir, no LAME tag), so "
        + (oneCut ? "it is cut at frames" : "its pieces are cut at frames");
    // A list of n places bounds n - 1 pieces; a single cut has one, from the first place to the
    // second.
    const qsizetype count = oneCut ? 1 : places.size() - 1;
    QStringList pieces;
    QByteArray said;
    QStringList dryRun;
    for (qsizetype k = 0; k < count; ++k) {
        // Each place is moved back to the start of the frame that holds it. For 500 to 1500 ms in
        // layer II these are frames 19 and 57, samples 21888 and 65664, so the piece runs from
        // 0:00.496 to 0:01.489. Frame 57 itself belongs to what follows.
        const qint64 first = frameHolding(frames, places[k]);
        const qint64 end = frameHolding(frames, places[k + 1]);
        const QString from = clock(samplesOf(frames, 0, first), frames.rate);
        const QString to = clock(samplesOf(frames, 0, end), frames.rate);
        // A piece of a split keeps the source's extension, mp2, while the single cut has the name
        // that was given for it.
        pieces << (oneCut ? QStringLiteral("piece.mp3") : QStringLiteral("Split - in - %1.mp2").arg(k + 1));
        said += (oneCut ? QStringLiteral("The piece runs from %1 to %2\n").arg(from, to)
                        : QStringLiteral("Piece %1 runs from %2 to %3\n").arg(k + 1).arg(from, to))
                    .toUtf8();
        dryRun << QStringLiteral("%1\t%2\t%3\t%4").arg(k + 1).arg(from, to, pieces.last());
    }

    if (!oneCut) {
        const Outcome dry = work.run(arguments + QStringList{QStringLiteral("--dry-run")});
        QCOMPARE(dry.status, 0);
        QCOMPARE(dryRunLines(dry.out), dryRun);
        QCOMPARE(dry.out.count(why), 1);
        QCOMPARE(work.names(), before);
    }

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    QVERIFY2(outcome.out.startsWith(why), outcome.out.constData());
    QCOMPARE(outcome.out.count(why), 1);
    QByteArray saidHere;
    // The lines about where pieces start and end are taken out of the report in their order and
    // compared as a block, so a line too many is noticed as well as one missing.
    for (const QByteArray &line : outcome.out.split('\n')) {
        if (line.contains(" runs from "))
            saidHere += line + '\n';
    }
    QCOMPARE(saidHere, said);
    QStringList expectedNames = before;
    expectedNames << pieces;
    expectedNames.sort();
    QCOMPARE(work.names(), expectedNames);

    for (qsizetype k = 0; k < count; ++k) {
        const qint64 first = frameHolding(frames, places[k]);
        const qint64 end = frameHolding(frames, places[k + 1]);
        const qint64 start = frames.offsets[size_t(first)];
        // The last frame is followed by no other whose offset could mark its end, so there the end
        // of the audio is used. Without this the index would run past the list.
        const qint64 stop = end == qint64(frames.offsets.size()) ? frames.audioEnd : frames.offsets[size_t(end)];
        const QByteArray piece = readBytes(work.path(pieces[k]));
        // The frames as they stand, and nothing else but the piece's tag.
        QVERIFY2(withoutID3v2(piece) == bytes.mid(start, stop - start), qPrintable(pieces[k]));
        // The row with a single frame needs another way of reading, so it is compared by its one
        // frame and left out of the decoding below.
        if (end - first == 1) {
            // libmpg123 takes a lone frame only when told not to look for
            // the header of the next, as the program's player tells it.
            const ReferenceFrames alone = referenceFrames(work.path(pieces[k]), true);
            QCOMPARE(alone.rate, frames.rate);
            QCOMPARE(alone.samples, std::vector<qint64>{frames.samples[size_t(first)]});
            continue;
        }
        const GaplessDecode played = decodeGapless(work.path(pieces[k]));
        QVERIFY2(played.opened, qPrintable(pieces[k]));
        QCOMPARE(played.rate, frames.rate);
        // These frames need nothing from their neighbours, and there is no delay or padding to
        // take off, so the piece plays exactly the samples of its frames.
        QCOMPARE(played.length(), samplesOf(frames, first, end));
    }
    if (!oneCut) {
        // --quiet: the same pieces, and not a word.
        QList<QByteArray> made;
        // The bytes are read before the next run writes over the pieces, because the comparison is
        // between the two runs.
        for (const QString &piece : pieces)
            made << readBytes(work.path(piece));
        const Outcome quiet = work.run(arguments + QStringList{QStringLiteral("--quiet")});
        QCOMPARE(quiet.status, 0);
        QCOMPARE(quiet.out, QByteArray());
        QCOMPARE(quiet.err, QByteArray());
        for (qsizetype k = 0; k < count; ++k)
            QVERIFY2(readBytes(work.path(pieces[k])) == made[k], qPrintable(pieces[k]));
    }
    QCOMPARE(readBytes(work.path(QStringLiteral("in.mp2"))), bytes);
}

void TestSplit::tagsOfFramesThatStandAlone_data()
{
    QTest::addColumn<QStringList>("arguments"); // in.mp2 is the source
    QTest::addColumn<QStringList>("pieces");
    // An empty title stands for a piece without an ID3v2 tag. The lists for titles, tracks and end
    // tags have one element for each piece and are read by the same index.
    QTest::addColumn<QStringList>("titles");   // each piece's ID3v2 title; empty: no ID3v2 tag
    QTest::addColumn<QStringList>("tracks");   // and its track number
    QTest::addColumn<QList<bool>>("endTags");  // whether the source's ID3v1 tag follows its frames

    const QStringList one = {QStringLiteral("piece.mp3")};
    // The pieces of a layer II source keep its extension.
    const QStringList two = {QStringLiteral("Split - in - 1.mp2"), QStringLiteral("Split - in - 2.mp2")};
    // A single cut keeps the title and the track number as they are, without the number of the
    // count.
    QTest::newRow("a time, to the end") << QStringList{"--split-time", "500-end", "in.mp2", "--output", "piece.mp3"}
                                        << one << QStringList{"On Air"} << QStringList{"7"} << QList<bool>{true};
    // This piece stops before the end, so the tag behind the last frame does not belong to it,
    // while the tag in front does.
    QTest::newRow("a time from the start")
        << QStringList{"--split-time", "0-500", "in.mp2", "--output", "piece.mp3"} << one << QStringList{"On Air"}
        << QStringList{"7"} << QList<bool>{false};
    // The cut covers the whole recording, and yet both tags are gone: --no-tags is followed even
    // where a plain copy would have kept them.
    QTest::newRow("a time without tags")
        << QStringList{"--split-time", "0-end", "in.mp2", "--output", "piece.mp3", "--no-tags"} << one
        << QStringList{""} << QStringList{""} << QList<bool>{false};
    QTest::newRow("pieces") << QStringList{"--split-at", "1000", "in.mp2"} << two
                            << QStringList{"On Air (1/2)", "On Air (2/2)"} << QStringList{"1/2", "2/2"}
                            << QList<bool>{false, true};
    // The given title and track replace those made of the source's, in the ID3v1 tag behind the
    // last piece as well.
    QTest::newRow("pieces with tags given")
        << QStringList{"--split-at", "1000", "in.mp2", "--tag", "title={n}. News", "--tag", "track={n}"} << two
        << QStringList{"1. News", "2. News"} << QStringList{"1", "2"} << QList<bool>{false, true};
    QTest::newRow("pieces without tags") << QStringList{"--split-at", "1000", "in.mp2", "--no-tags"} << two
                                         << QStringList{"", ""} << QStringList{"", ""} << QList<bool>{false, false};
}

// Pieces of layer I and II audio cut by time carry tags as sample-exact
// pieces do: the source's ID3v2 tag in place of whatever stood before the
// first frame (with each piece's own title and number when there are
// many), the ID3v1 tag behind the piece that reaches the end; --tag sets
// them, --no-tags leaves them all out.
void TestSplit::tagsOfFramesThatStandAlone()
{
    // Tags the fixture at both ends, splits it, and takes the tags off the pieces again: what is
    // left has to be the source's audio.
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, tracks);
    QFETCH(QList<bool>, endTags);

    Workspace work;
    work.add(QStringLiteral("layer2.mp2"), QStringLiteral("in.mp2"));
    {
        TagLib::MPEG::File file(QFile::encodeName(work.path(QStringLiteral("in.mp2"))).constData(), false);
        // Both tags are set through their common base class. The casts are needed because the list
        // must have one type for its elements. The two then hold the same values, so neither can
        // be mistaken for the other's source.
        for (TagLib::Tag *tag : {static_cast<TagLib::Tag *>(file.ID3v2Tag(true)),
                                 static_cast<TagLib::Tag *>(file.ID3v1Tag(true))}) {
            tag->setTitle("On Air");
            tag->setArtist("Parvane");
            tag->setTrack(7);
        }
        QVERIFY(file.save());
    }
    const QByteArray source = readBytes(work.path(QStringLiteral("in.mp2")));
    // Verifies that both tags are where the test assumes, since the cutting of 128 bytes below
    // relies on it.
    QVERIFY(source.startsWith("ID3") && source.right(128).startsWith("TAG"));
    const ReferenceFrames frames = referenceFrames(work.path(QStringLiteral("in.mp2")));
    // The audio alone, from the first frame to the end of the last, without what stands before or
    // behind it.
    const QByteArray audio = source.mid(frames.offsets.front(), frames.audioEnd - frames.offsets.front());

    const Outcome outcome = work.run(arguments);
    QVERIFY2(outcome.status == 0, outcome.err.constData());
    QByteArray joined;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QByteArray piece = readBytes(work.path(pieces[k]));
        TagLib::MPEG::File file(QFile::encodeName(work.path(pieces[k])).constData(), false);
        QCOMPARE(file.hasID3v2Tag(), !titles[k].isEmpty());
        // Besides asking TagLib, the first bytes are looked at directly: a piece without a tag has
        // to begin with its first frame.
        QCOMPARE(piece.startsWith("ID3"), !titles[k].isEmpty());
        if (!titles[k].isEmpty()) {
            QCOMPARE(frameText(file.ID3v2Tag(), "TIT2"), titles[k]);
            QCOMPARE(frameText(file.ID3v2Tag(), "TRCK"), tracks[k]);
            QCOMPARE(frameText(file.ID3v2Tag(), "TPE1"), QStringLiteral("Parvane"));
        }
        QCOMPARE(file.hasID3v1Tag(), endTags[k]);
        const QByteArray frameBytes = withoutID3v2(piece);
        // The 128 bytes of an ID3v1 tag are taken off where one is expected, so that the frames of
        // the pieces can be joined without anything between them.
        joined += endTags[k] ? frameBytes.chopped(128) : frameBytes;
        if (endTags[k])
            QCOMPARE(QString::fromStdString(file.ID3v1Tag()->title().to8Bit(true)), titles[k]);
    }
    // The pieces' frames lie in the source's audio one after another.
    QVERIFY(!joined.isEmpty());
    // A single cut holds a part of the audio, so it has to be found in it somewhere. Where the
    // pieces cover the whole recording, the next check asks for all of it.
    QVERIFY(audio.contains(joined));
    if (pieces.size() > 1 || arguments.contains(u"0-end"))
        QVERIFY(joined == audio);
}

// Starts the tests with QCoreApplication, so no display is needed. The include below it brings in
// what moc generates for the class; it has to stay because the class is declared in this source
// and not in a header.
QTEST_GUILESS_MAIN(TestSplit)
#include "test_split.moc"
