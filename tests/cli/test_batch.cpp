// SPDX-License-Identifier: GPL-3.0-or-later
// The command line through the real program: each option run as a process
// without a display, its files checked byte for byte against the source,
// cuts by time against frame offsets that libmpg123 reports on its own.

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "cli/BatchOptions.h"
#include "cli/OptionTexts.h"
#include "player/AudioFilePlayer.h"
#include "tests/fakes/GaplessDecode.h"
#include "tests/fakes/ReferenceFrames.h"
#include "tests/fakes/TestFiles.h"
#include "tests/fakes/Workspace.h"
#include "tests/player/ManualAudioOutput.h"

#include "songlist/SongList.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <mpg123.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/mpegfile.h>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A source longer than the player's seek index (16384 frames): copies of a
// clean CBR file one after the other, about 7 minutes. With junk, a run of
// bytes that cannot start a frame stands in the middle, so the decoder's own
// reader has to go through it.
QByteArray longSource(bool withJunk)
{
    const QByteArray copy = readBytes(fixture(QStringLiteral("cbr_noinfo.mp3")));
    QByteArray bytes;
    for (int i = 0; i < 280; ++i) {
        bytes += copy;
        if (withJunk && i == 139)
            bytes += QByteArray(3000, '\x55');
    }
    return bytes;
}

// A TO of splitTime's table that stands for the end of the audio.
constexpr qint64 kTheEnd = qint64(1) << 40;

// The length the player reports for a file, opened as the window opens it.
qint32 playerLength(const QString &path)
{
    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    player.setFileName(path);
    player.open();
    const qint32 length = player.length();
    player.close();
    return length;
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void splitBytes_data();
    void splitBytes();
    void outputNames_data();
    void outputNames();
    void sourceNeverWritten_data();
    void sourceNeverWritten();
    void failedWork_data();
    void failedWork();
    void failedWriteLeavesNoFile();
    void failureKeepsTheOldFile_data();
    void failureKeepsTheOldFile();
    void standardOutputAppends_data();
    void standardOutputAppends();
    void exactPieceOfANameNotUtf8();
    void exactPieceToAPipe();
    void outputToStandardOutput_data();
    void outputToStandardOutput();
    void outputIsAFifo();
    void namesThatAreNotUtf8();

    void splitTime_data();
    void splitTime();
    void splitTimeFailures_data();
    void splitTimeFailures();
    void splitTimeAroundSkippedBytes_data();
    void splitTimeAroundSkippedBytes();
    void exactPieces_data();
    void exactPieces();
    void shortPiecesInFfmpeg_data();
    void shortPiecesInFfmpeg();
    void exactTags();
    void exactMessages_data();
    void exactMessages();

    void length_data();
    void length();
    void lengthFailures_data();
    void lengthFailures();

    void songList();
    void songListReadFailsPartWay();

    void badArguments_data();
    void badArguments();
    void helpAndVersion_data();
    void helpAndVersion();
    void everyOptionOfTheTable();
    void windowArguments_data();
    void windowArguments();
    void standardOutputFull_data();
    void standardOutputFull();
    void windowCannotStart_data();
    void windowCannotStart();

    void readmeExamples_data();
    void readmeExamples();
    void readmeExamplesAreTheTable();
    void optionTextsFromTheTable();
};

void TestBatch::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral(PARVANE_BINARY)).isExecutable(), PARVANE_BINARY);
}

void TestBatch::splitBytes_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");

    // cbr.mp3 holds 18808 bytes.
    QTest::newRow("one block from the start") << "0:8192" << qint64(0) << qint64(8192);
    QTest::newRow("whole blocks inside") << "8192:16384" << qint64(8192) << qint64(16384);
    QTest::newRow("short range inside") << "1000:1100" << qint64(1000) << qint64(1100);
    QTest::newRow("whole file") << "0:18808" << qint64(0) << qint64(18808);
    QTest::newRow("last byte") << "18807:18808" << qint64(18807) << qint64(18808);
    QTest::newRow("leading zeros") << "0100:09000" << qint64(100) << qint64(9000);
}

void TestBatch::splitBytes()
{
    QFETCH(QString, range);
    QFETCH(qint64, first);
    QFETCH(qint64, end);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    const Outcome outcome = work.run({QStringLiteral("--split-bytes"), range, QStringLiteral("song.mp3")});

    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - song.mp3"))), source.mid(first, end - first));
    QCOMPARE(outcome.out, QStringLiteral("Made Split - song.mp3 (%1 bytes)\n").arg(end - first).toUtf8());
    QCOMPARE(readBytes(work.path(QStringLiteral("song.mp3"))), source);
    QVERIFY2(work.configUntouched(), "a split on the command line is not counted");
}

void TestBatch::outputNames_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("output");   // --output, or none when empty
    QTest::addColumn<QString>("expected"); // the file made
    QTest::addColumn<bool>("existing");    // a longer file of that name is there before

    QTest::newRow("default beside the source") << "song.mp3" << "" << "Split - song.mp3" << false;
    QTest::newRow("default replaces an old split") << "song.mp3" << "" << "Split - song.mp3" << true;
    QTest::newRow("a name that looks like a placeholder") << "100%2 live.mp3" << "" << "Split - 100%2 live.mp3"
                                                          << false;
    QTest::newRow("default of another extension") << "clip.WAV" << "" << "Split - clip.WAV.mp3" << false;
    QTest::newRow("no extension") << "song.mp3" << "part" << "part.mp3" << false;
    QTest::newRow("mixed-case .mp3 kept") << "song.mp3" << "part.Mp3" << "part.Mp3" << true;
    QTest::newRow("another extension") << "song.mp3" << "part.wav" << "part.wav.mp3" << false;
    // The extensions of MPEG audio as given, and the source's own.
    QTest::newRow("an extension of layer II kept") << "song.mp3" << "part.mp2" << "part.mp2" << false;
    QTest::newRow("no extension, a source of layer II") << "song.MP2" << "part" << "part.mp2" << false;
    QTest::newRow("default of a source of .mpa") << "song.mpa" << "" << "Split - song.mpa" << false;
    QTest::newRow("trailing dot") << "song.mp3" << "part." << "part..mp3" << false;
    QTest::newRow("dot in a folder name") << "song.mp3" << "out.old/part" << "out.old/part.mp3" << false;
}

void TestBatch::outputNames()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QFETCH(bool, existing);

    Workspace work;
    QDir(work.path()).mkdir(QStringLiteral("out.old"));
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), sourceName);
    if (existing)
        writeBytes(work.path(expected), QByteArray(30000, 'x'));
    QStringList arguments = {QStringLiteral("--split-bytes"), QStringLiteral("100:5000"), sourceName};
    if (!output.isEmpty())
        arguments << QStringLiteral("--output") << output;

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QStringLiteral("Made %1 (4900 bytes)\n").arg(expected).toUtf8());
    QCOMPARE(readBytes(work.path(expected)), source.mid(100, 4900));
    QCOMPARE(readBytes(work.path(sourceName)), source);
}

void TestBatch::sourceNeverWritten_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("output");

    for (const auto &[option, range] : {std::pair{"--split-bytes", "0:8192"}, std::pair{"--split-time", "0-1000"}}) {
        QTest::addRow("%s: another spelling", option) << option << range << "sub/../song.mp3";
        QTest::addRow("%s: the name without .mp3", option) << option << range << "song";
        QTest::addRow("%s: a symbolic link", option) << option << range << "link.mp3";
        QTest::addRow("%s: a hard link", option) << option << range << "hard.mp3";
    }
}

// The source is never written, under whatever name the output reaches it:
// the run is refused and every file stays as it was.
void TestBatch::sourceNeverWritten()
{
    QFETCH(QString, option);
    QFETCH(QString, range);
    QFETCH(QString, output);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(QStringLiteral("song.mp3"), work.path(QStringLiteral("link.mp3"))));
    QCOMPARE(::link(QFile::encodeName(work.path(QStringLiteral("song.mp3"))).constData(),
                    QFile::encodeName(work.path(QStringLiteral("hard.mp3"))).constData()),
             0);
    const QStringList before = work.names();

    const Outcome outcome = work.run({option, range, QStringLiteral("song.mp3"), QStringLiteral("--output"), output});
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("the original is never altered"), outcome.err.constData());
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(readBytes(work.path(QStringLiteral("song.mp3"))), source);
    QCOMPARE(work.names(), before);
    QCOMPARE(QFileInfo(work.path(QStringLiteral("link.mp3"))).symLinkTarget(), work.path(QStringLiteral("song.mp3")));
}

void TestBatch::failedWork_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("missing source") << QStringList{"--split-bytes", "0:10", "gone.mp3"}
                                    << QByteArray("cannot read gone.mp3: No such file or directory");
    QTest::newRow("source is a folder") << QStringList{"--split-bytes", "0:10", "sub"}
                                        << QByteArray("cannot read sub: Is a directory");
    QTest::newRow("range past the end") << QStringList{"--split-bytes", "18000:18809", "song.mp3"}
                                        << QByteArray("goes past the end of song.mp3 (18808 bytes)");
    QTest::newRow("range far past the end") << QStringList{"--split-bytes", "20000:30000", "song.mp3"}
                                            << QByteArray("goes past the end of song.mp3 (18808 bytes)");
    QTest::newRow("full disk") << QStringList{"--split-bytes", "0:8192", "song.mp3", "--output", "/dev/full"}
                               << QByteArray("unable to write to /dev/full: No space left on device");
    QTest::newRow("full disk, by time") << QStringList{"--split-time", "0-500", "song.mp3", "--output", "/dev/full"}
                                        << QByteArray("unable to write to /dev/full: No space left on device");
    QTest::newRow("missing folder") << QStringList{"--split-bytes", "0:10", "song.mp3", "--output", "none/x"}
                                    << QByteArray("unable to write to none/x.mp3: No such file or directory");
    // A source that is not a regular file is refused at once: a pipe
    // without a writer would keep the work waiting.
    for (const char *option : {"--length", "--split-time 0-500", "--split-bytes 0:10"})
        QTest::addRow("a pipe as the source of %s", option)
            << QString::fromLatin1(option).split(QLatin1Char(' ')) + QStringList{"pipe.mp3"}
            << QByteArray("cannot read pipe.mp3: it is a pipe, not a regular file");
    QTest::newRow("a device as the source") << QStringList{"--length", "/dev/zero"}
                                            << QByteArray("cannot read /dev/zero: it is a device, not a regular file");
}

// Work that cannot be done: a message, status 1, and no file made.
void TestBatch::failedWork()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    QCOMPARE(::mkfifo(QFile::encodeName(work.path(QStringLiteral("pipe.mp3"))).constData(), 0644), 0);
    const QStringList before = work.names();

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message), outcome.err.constData());
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(work.names(), before);
    QCOMPARE(readBytes(work.path(QStringLiteral("song.mp3"))), source);
}

// A write that fails partway (here a file-size limit, as a full disk would)
// leaves no file that looks like a finished piece.
void TestBatch::failedWriteLeavesNoFile()
{
    for (const QStringList &work : {QStringList{QStringLiteral("--split-bytes"), QStringLiteral("0:18808")},
                                    QStringList{QStringLiteral("--split-time"), QStringLiteral("0-1500")}}) {
        Workspace space;
        space.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
        const QStringList before = space.names();
        RunSetup setup;
        setup.fileSizeLimit = 10000;

        const Outcome outcome = space.run(work + QStringList{QStringLiteral("song.mp3")}, setup);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains("unable to write to Split - song.mp3"), outcome.err.constData());
        QCOMPARE(space.names(), before);
    }
}

void TestBatch::failureKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("work");
    QTest::addColumn<int>("limit"); // the largest file the program may write; 0 for none
    QTest::addColumn<QString>("kept"); // the file in the way; named by --output where one piece is made

    // A joined 44.1/48 kHz stream: the piece reaches the change and is refused.
    QTest::newRow("refused cut") << "rate_change.mp3" << QStringList{"--split-time", "500-1500"} << 0 << "keep.mp3";
    QTest::newRow("bytes, disk full") << "cbr.mp3" << QStringList{"--split-bytes", "0:18808"} << 10000 << "keep.mp3";
    QTest::newRow("time, disk full") << "cbr.mp3" << QStringList{"--split-time", "0-1500"} << 10000 << "keep.mp3";
    QTest::newRow("whole frames, disk full") << "cbr.mp3" << QStringList{"--split-time", "0-1500", "--whole-frames"}
                                             << 10000 << "keep.mp3";
    // Many pieces: the first (a second of cbr.mp3, 12 KB; two and a half
    // of pauses.mp3, 3 KB) fills the disk over the file in its way.
    const QString first = QStringLiteral("Split - song - 1.mp3");
    QTest::newRow("at places, disk full") << "cbr.mp3" << QStringList{"--split-at", "1000"} << 10000 << first;
    QTest::newRow("every second, disk full") << "cbr.mp3" << QStringList{"--split-every", "1000"} << 10000 << first;
    QTest::newRow("every second at whole frames, disk full")
        << "cbr.mp3" << QStringList{"--split-every", "1000", "--whole-frames"} << 10000 << first;
    QTest::newRow("a cue sheet, disk full") << "cbr.mp3" << QStringList{"--split-cue", "song.cue"} << 10000 << first;
    QTest::newRow("at silences, disk full")
        << "pauses.mp3" << QStringList{"--split-silence", "--min-silence", "0.5", "--min-length", "0"} << 1000
        << first;
}

// A cut that is refused or cannot be finished leaves the file it was to
// replace whole, and nothing beside it.
void TestBatch::failureKeepsTheOldFile()
{
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, work);
    QFETCH(int, limit);
    QFETCH(QString, kept);

    Workspace space;
    space.add(fixtureName, QStringLiteral("song.mp3"));
    writeBytes(space.path(QStringLiteral("song.cue")),
               "FILE \"song.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n");
    writeBytes(space.path(kept), "precious");
    const QStringList before = space.names();
    RunSetup setup;
    setup.fileSizeLimit = rlim_t(limit);
    QStringList arguments = work + QStringList{QStringLiteral("song.mp3")};
    if (kept == u"keep.mp3")
        arguments << QStringLiteral("--output") << kept;
    const Outcome outcome = space.run(arguments, setup);
    QCOMPARE(outcome.status, 1);
    QVERIFY2(!outcome.err.contains("Only ") && !outcome.out.contains("Made "), outcome.err.constData());
    QCOMPARE(readBytes(space.path(kept)), QByteArray("precious"));
    QCOMPARE(space.names(), before);
}

void TestBatch::standardOutputAppends_data()
{
    QTest::addColumn<QStringList>("work");
    QTest::addColumn<QString>("output");
    const QList<std::pair<const char *, QStringList>> works = {
        {"bytes", {"--split-bytes", "100:5000", "song.mp3"}},
        {"time", {"--split-time", "100-1000", "song.mp3"}},
        {"song list", {"--song-list", "music"}},
    };
    for (const auto &[name, work] : works) {
        for (const char *output : {"-", "/dev/stdout"})
            QTest::addRow("%s to %s", name, output) << work << QString::fromLatin1(output);
    }
}

// "-" and /dev/stdout are the standard output the program was given: a file
// opened to append (">>") keeps what it held, and no file named "-.mp3" or
// anything else is made.
void TestBatch::standardOutputAppends()
{
    QFETCH(QStringList, work);
    QFETCH(QString, output);

    Workspace space;
    space.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    QVERIFY(QDir(space.path()).mkdir(QStringLiteral("music")));
    writeBytes(space.path(QStringLiteral("music/intro.mp3")), "x");
    const Outcome named = space.run(work + QStringList{QStringLiteral("--output"), QStringLiteral("named.mp3")});
    QCOMPARE(named.status, 0);
    const QByteArray expected = readBytes(space.path(QStringLiteral("named.mp3")));
    QVERIFY(QFile::remove(space.path(QStringLiteral("named.mp3"))));

    writeBytes(space.path(QStringLiteral("log")), "before\n");
    const QStringList before = space.names();
    RunSetup setup;
    setup.stdoutFile = space.path(QStringLiteral("log"));
    setup.appendStdout = true;
    const Outcome outcome = space.run(work + QStringList{QStringLiteral("--output"), output}, setup);
    QCOMPARE(outcome.status, 0);
    // Standard output keeps nothing as a file: the program says it wrote there.
    QCOMPARE(outcome.err, QStringLiteral("Written to %1 (%2 bytes)\n").arg(output).arg(expected.size()).toUtf8());
    QCOMPARE(readBytes(space.path(QStringLiteral("log"))), QByteArray("before\n") + expected);
    QCOMPARE(space.names(), before);
}

// The exact cut of a source whose name is not UTF-8: the piece is named by
// those bytes and carries the source's tags.
void TestBatch::exactPieceOfANameNotUtf8()
{
    Workspace work;
    writeNamedBytes(work.pathBytes("caf\xe9.mp3"), readBytes(fixture(QStringLiteral("tagged.mp3"))));
    const Outcome outcome = work.runBytes({"--split-time", "0-500", "caf\xe9.mp3"});
    QCOMPARE(outcome.status, 0);
    QVERIFY2(outcome.out.startsWith("Made Split - caf\xe9.mp3 ("), outcome.out.constData());
    TagLib::MPEG::File source(QFile::encodeName(fixture(QStringLiteral("tagged.mp3"))).constData(), false);
    TagLib::MPEG::File piece(work.pathBytes("Split - caf\xe9.mp3").constData(), false);
    QVERIFY(source.hasID3v2Tag() && piece.hasID3v2Tag());
    QCOMPARE(piece.ID3v2Tag()->title(), source.ID3v2Tag()->title());
    ::unlink(work.pathBytes("Split - caf\xe9.mp3").constData());
    ::unlink(work.pathBytes("caf\xe9.mp3").constData());
}

// A piece written to a pipe, which cannot be written out of order: its
// music CRC is worked out before, and the bytes are those of the piece
// written to a file.
void TestBatch::exactPieceToAPipe()
{
    Workspace work;
    work.add(QStringLiteral("vbr_xing.mp3"), QStringLiteral("song.mp3"));
    const Outcome toFile = work.run({QStringLiteral("--split-time"), QStringLiteral("100-900"),
                                     QStringLiteral("song.mp3"), QStringLiteral("--output"),
                                     QStringLiteral("piece.mp3")});
    QCOMPARE(toFile.status, 0);
    const QByteArray piece = readBytes(work.path(QStringLiteral("piece.mp3")));

    const Outcome toPipe = work.run({QStringLiteral("--split-time"), QStringLiteral("100-900"),
                                     QStringLiteral("song.mp3"), QStringLiteral("--output"),
                                     QStringLiteral("/dev/stdout")});
    QCOMPARE(toPipe.status, 0);
    // Standard output carries the piece alone; the report goes to standard error.
    QCOMPARE(toPipe.out, piece);
    QCOMPARE(toPipe.err, QStringLiteral("Written to /dev/stdout (%1 bytes)\n").arg(piece.size()).toUtf8());
}

void TestBatch::outputToStandardOutput_data()
{
    QTest::addColumn<QStringList>("work"); // the arguments, --output left out
    QTest::addColumn<QString>("into");     // what standard output is: a file, a pipe or a FIFO

    const QList<std::pair<const char *, QStringList>> works = {
        {"bytes", {"--split-bytes", "100:5000", "song.mp3"}},
        {"time", {"--split-time", "100-1000", "song.mp3"}},
        {"song list", {"--song-list", "music"}},
    };
    for (const auto &[name, work] : works) {
        for (const char *into : {"file", "pipe", "FIFO"})
            QTest::addRow("%s into a %s", name, into) << work << QString::fromLatin1(into);
    }
}

// --output /dev/stdout: standard output carries the bytes of the work and
// nothing else, whether it is redirected to a file, a pipe or a FIFO; the
// report goes to standard error, and no other file is made (none beside the
// device, such as /dev/stdout.mp3).
void TestBatch::outputToStandardOutput()
{
    QFETCH(QStringList, work);
    QFETCH(QString, into);

    Workspace space;
    space.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    QVERIFY(QDir(space.path()).mkdir(QStringLiteral("music")));
    for (const char *name : {"Quill - Rain.mp3", "intro.mp3", "Marrow - Tide.MP3"})
        writeBytes(space.path(QStringLiteral("music/")) + QLatin1String(name), "x");
    // What the work makes under a name of its own.
    const Outcome named = space.run(work + QStringList{QStringLiteral("--output"), QStringLiteral("named.mp3")});
    QCOMPARE(named.status, 0);
    const QByteArray expected = readBytes(space.path(QStringLiteral("named.mp3")));
    QVERIFY(QFile::remove(space.path(QStringLiteral("named.mp3"))));
    QVERIFY(expected.size() > 20);
    const QStringList before = space.names();

    // Made beside the device, it would be this (as root; otherwise the
    // attempt fails the work).
    const auto besideDevice = [] {
        const QFileInfo file(QStringLiteral("/dev/stdout.mp3"));
        return file.exists() ? file.lastModified() : QDateTime();
    };
    const QDateTime besideBefore = besideDevice();

    RunSetup setup;
    FileDescriptor fifo;
    if (into == u"file")
        setup.stdoutFile = space.path(QStringLiteral("out"));
    if (into == u"FIFO") {
        // Open for reading before the program opens it for writing, so that
        // neither waits; everything fits in the pipe's buffer.
        const QByteArray path = QFile::encodeName(space.path(QStringLiteral("out")));
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        fifo.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        QVERIFY(fifo.isOpen());
        setup.stdoutFile = space.path(QStringLiteral("out"));
    }
    const Outcome outcome = space.run(work + QStringList{QStringLiteral("--output"), QStringLiteral("/dev/stdout")},
                                      setup);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QStringLiteral("Written to /dev/stdout (%1 bytes)\n").arg(expected.size()).toUtf8());
    QByteArray carried = outcome.out;
    if (into == u"file")
        carried = readBytes(space.path(QStringLiteral("out")));
    if (into == u"FIFO") {
        QByteArray buffer(65536, '\0');
        const ssize_t got = ::read(fifo.get(), buffer.data(), size_t(buffer.size()));
        carried = buffer.left(qMax<ssize_t>(got, 0));
    }
    QCOMPARE(carried, expected);
    QStringList after = space.names();
    after.removeOne(QStringLiteral("out"));
    QCOMPARE(after, before);
    QCOMPARE(besideDevice(), besideBefore);
}

// A FIFO named as the new file takes the piece as it is named, and the
// report goes to standard output as usual.
void TestBatch::outputIsAFifo()
{
    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    const QByteArray path = QFile::encodeName(work.path(QStringLiteral("pipe")));
    QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    const FileDescriptor fifo(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(fifo.isOpen());
    const QStringList before = work.names();

    const Outcome outcome = work.run({QStringLiteral("--split-bytes"), QStringLiteral("100:5000"),
                                      QStringLiteral("song.mp3"), QStringLiteral("--output"), QStringLiteral("pipe")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QByteArray("Written to pipe (4900 bytes)\n"));
    QByteArray buffer(65536, '\0');
    const ssize_t got = ::read(fifo.get(), buffer.data(), size_t(buffer.size()));
    QCOMPARE(buffer.left(qMax<ssize_t>(got, 0)), source.mid(100, 4900));
    QCOMPARE(work.names(), before);
}

// Names that are not UTF-8 (Latin-1, as older systems wrote them) are
// taken as the bytes given, by every work, and printed as those bytes.
void TestBatch::namesThatAreNotUtf8()
{
    Workspace work;
    const QByteArray source = readBytes(fixture(QStringLiteral("cbr.mp3")));
    writeNamedBytes(work.pathBytes("caf\xe9.mp3"), source);
    const QByteArray folder = work.pathBytes("m\xfcsik");
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    for (const QByteArray name : {"Caf\xe9 - Cr\xe8me.mp3", "Caf\xe9 - Noir.mp3", "intro.mp3"})
        writeNamedBytes(folder + '/' + name, "x");

    const Outcome length = work.runBytes({"--length", "caf\xe9.mp3"});
    QCOMPARE(length.status, 0);
    QCOMPARE(length.out, QByteArray::number(playerLength(fixture(QStringLiteral("cbr.mp3")))) + '\n');

    const Outcome bytes = work.runBytes({"--split-bytes", "100:5000", "caf\xe9.mp3"});
    QCOMPARE(bytes.status, 0);
    QCOMPARE(bytes.out, QByteArray("Made Split - caf\xe9.mp3 (4900 bytes)\n"));
    QCOMPARE(readNamedBytes(work.pathBytes("Split - caf\xe9.mp3")), source.mid(100, 4900));

    const Outcome time = work.runBytes({"--split-time", "0-500", "caf\xe9.mp3", "--whole-frames", "--output", "pi\xe8" "ce"});
    QCOMPARE(time.status, 0);
    const QByteArray piece = readNamedBytes(work.pathBytes("pi\xe8" "ce.mp3"));
    QVERIFY(piece.size() > 1000 && withoutInfoFrame(source).startsWith(withoutInfoFrame(piece)));
    QCOMPARE(time.out, "Made pi\xe8" "ce.mp3 (" + QByteArray::number(piece.size()) + " bytes)\n");

    const QList<QByteArray> lines = SongList::folderLines(fromNameBytes(folder), SongList::Options{});
    QVERIFY(lines.contains("  Cr\xe8me.mp3") && lines.contains("Caf\xe9"));
    QByteArray printed;
    QByteArray written;
    for (const QByteArray &line : lines) {
        printed += line + '\n';
        written += line + "\r\n";
    }
    const Outcome list = work.runBytes({"--song-list", "m\xfcsik"});
    QCOMPARE(list.status, 0);
    QCOMPARE(list.out, printed);
    const Outcome listFile = work.runBytes({"--song-list", "m\xfcsik", "--output", "l\xefste.txt"});
    QCOMPARE(listFile.status, 0);
    QCOMPARE(readNamedBytes(work.pathBytes("l\xefste.txt")), written);
    QCOMPARE(listFile.out, "Made l\xefste.txt (" + QByteArray::number(written.size()) + " bytes)\n");

    // The pieces' folder and names are the bytes given: the dry run names
    // them so, and the folder is made by those bytes.
    writeBytes(work.path(QStringLiteral("plain.mp3")), source);
    const Outcome plan = work.runBytes({"--split-at", "500", "plain.mp3", "--output-dir", "d\xe9/s\xfc",
                                        "--name", "{n} \xe8", "--dry-run"});
    QCOMPARE(plan.status, 0);
    QCOMPARE(plan.out, QByteArray("1\t0:00.000\t0:00.500\td\xe9/s\xfc/1 \xe8.mp3\n"
                                  "2\t0:00.500\t0:01.500\td\xe9/s\xfc/2 \xe8.mp3\n"));
    const Outcome pieces = work.runBytes({"--split-at", "500", "plain.mp3", "--output-dir", "d\xe9/s\xfc", "--name", "{n} \xe8"});
    QCOMPARE(pieces.status, 0);
    QCOMPARE(pieces.out.count("Made d\xe9/s\xfc/"), 2);
    struct stat made = {};
    QVERIFY(::stat(work.pathBytes("d\xe9/s\xfc").constData(), &made) == 0 && S_ISDIR(made.st_mode));
    for (const QByteArray &name : {QByteArray("d\xe9/s\xfc/1 \xe8.mp3"), QByteArray("d\xe9/s\xfc/2 \xe8.mp3")})
        QVERIFY2(::stat(work.pathBytes(name).constData(), &made) == 0 && made.st_size > 1000, name.constData());
    QVERIFY(::stat(work.pathBytes("d\xef\xbf\xbd").constData(), &made) != 0);

    // A name that is not there is missing, and the message names its bytes.
    const Outcome missing = work.runBytes({"--length", "gon\xe9.mp3"});
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err, QByteArray("mp3parvane: cannot read gon\xe9.mp3: No such file or directory\n"));
}

void TestBatch::splitTime_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("range");
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");

    // cbr.mp3: 44.1 kHz, 1152 samples a frame (26.12 ms), an Info frame
    // first, 1541 ms in all, of which a gapless decoder plays 1500 ms (the
    // length --length gives). TO at or past that length, and "end", is the
    // end of the audio.
    QTest::newRow("CBR inside") << "cbr.mp3" << "100-1000" << qint64(100) << qint64(1000);
    QTest::newRow("from the start, an Info frame of its own") << "cbr.mp3" << "0-500" << qint64(0) << qint64(500);
    QTest::newRow("last ms of the first frame") << "cbr.mp3" << "26-300" << qint64(26) << qint64(300);
    QTest::newRow("first ms of the second frame") << "cbr.mp3" << "27-300" << qint64(27) << qint64(300);
    // 1071 ms is 47231.1 samples in: within the frame that ends at 47232.
    QTest::newRow("a tenth of a sample before a frame") << "cbr.mp3" << "1071-1200" << qint64(1071) << qint64(1200);
    QTest::newRow("to the exact length") << "cbr.mp3" << "700-1541" << qint64(700) << qint64(1541);
    QTest::newRow("to past the length played") << "cbr.mp3" << "700-1540" << qint64(700) << qint64(1540);
    QTest::newRow("to the length played") << "cbr.mp3" << "0-1500" << qint64(0) << qint64(1500);
    QTest::newRow("to just before the length played") << "cbr.mp3" << "700-1499" << qint64(700) << qint64(1499);
    QTest::newRow("to the end") << "cbr.mp3" << "0-end" << qint64(0) << kTheEnd;
    QTest::newRow("from inside to the end") << "cbr.mp3" << "700-end" << qint64(700) << kTheEnd;
    QTest::newRow("a length past the end") << "cbr.mp3" << "700+5s" << qint64(700) << kTheEnd;
    QTest::newRow("to the samples played") << "cbr.mp3" << "1000-66150smp" << qint64(1000) << kTheEnd;
    QTest::newRow("to a sample before those played") << "cbr.mp3" << "1000-66149smp" << qint64(1000)
                                                      << qint64(66149 * 1000 / 44100);
    QTest::newRow("to the end of a longer file") << "long.mp3" << "5:00-end" << qint64(300000) << kTheEnd;
    QTest::newRow("to far past the end") << "cbr.mp3" << "0:00.5-9:59" << qint64(500) << qint64(599000);
    QTest::newRow("hours and a short fraction") << "cbr.mp3" << "0:00:00.25-0:00:01.2" << qint64(250)
                                                << qint64(1200);
    QTest::newRow("VBR with a Xing frame") << "vbr_xing.mp3" << "250-0:00.800" << qint64(250) << qint64(800);
    QTest::newRow("VBR without one") << "vbr_noxing.mp3" << "333-777" << qint64(333) << qint64(777);
    QTest::newRow("MPEG 2.5, 576 samples a frame") << "mono8k.mp3" << "300-700" << qint64(300) << qint64(700);
    QTest::newRow("ID3v2 tag kept from the start") << "id3v2_large.mp3" << "0-1000" << qint64(0) << qint64(1000);
    QTest::newRow("ID3v2 tag left out later") << "id3v2_large.mp3" << "40-1000" << qint64(40) << qint64(1000);
    QTest::newRow("end tags left out") << "ape_id3v1.mp3" << "1000-99999" << qint64(1000) << qint64(99999);
    QTest::newRow("across junk") << "junk_middle.mp3" << "200-1400" << qint64(200) << qint64(1400);
    QTest::newRow("a truncated file to its end") << "truncated.mp3" << "100-5000" << qint64(100) << qint64(5000);
    QTest::newRow("long file, deep in") << "long.mp3" << "6:00-6:30.5" << qint64(360000) << qint64(390500);
    QTest::newRow("long file with junk, across it")
        << "long_junk.mp3" << "3:00.01-6:00" << qint64(180010) << qint64(360000);
}

void TestBatch::splitTime()
{
    QFETCH(QString, file);
    QFETCH(QString, range);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);

    Workspace work;
    QByteArray source;
    if (file.startsWith(QLatin1String("long"))) {
        source = longSource(file.contains(QLatin1String("junk")));
        writeBytes(work.path(file), source);
    } else {
        source = work.add(file, file);
    }
    const ReferenceFrames frames = referenceFrames(work.path(file));
    QVERIFY(frames.oneRate && (frames.offsets.size() > 16384) == file.startsWith(QLatin1String("long")));

    // From the first byte of the frame that holds FROM (byte 0 for the
    // first frame) to the first byte of the frame that holds TO, or to the
    // end of the audio.
    // The length a gapless decoder plays: the frames' samples less the
    // encoder's delay and padding that the LAME tag states.
    const InfoFrameBytes sourceInfo = findInfoFrame(source);
    const qint64 playedMs = frames.lengthMs()
                            - (qint64(qMax(0, sourceInfo.delay)) + qMax(0, sourceInfo.padding)) * 1000 / frames.rate;
    const bool toEnd = toMs >= playedMs;
    const qint64 first = frames.frameAt(fromMs);
    const qint64 start = first == 0 ? 0 : frames.offsets[size_t(first)];
    const qint64 end = toEnd ? frames.audioEnd : frames.offsets[size_t(frames.frameAt(toMs))];
    QVERIFY(end > start);

    const Outcome outcome = work.run({QStringLiteral("--split-time"), range, file, QStringLiteral("--whole-frames"),
                                      QStringLiteral("--output"), QStringLiteral("piece.mp3")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    // The frames as they stand, behind an Info frame of the piece's own
    // (the source's left out) that counts them as libmpg123 finds them.
    const QByteArray piece = readBytes(work.path(QStringLiteral("piece.mp3")));
    QCOMPARE(outcome.out, QStringLiteral("Made piece.mp3 (%1 bytes)\n").arg(piece.size()).toUtf8());
    QCOMPARE(withoutInfoFrame(piece), withoutInfoFrame(source.mid(start, end - start)));
    const InfoFrameBytes own = findInfoFrame(piece);
    const qint64 last = toEnd ? qint64(frames.offsets.size()) : frames.frameAt(toMs);
    QCOMPARE(own.frames, last - first);
    // The source's padding stands in a piece that ends where it ends, and
    // only there.
    if (sourceInfo.padding >= 0)
        QCOMPARE(own.padding, toEnd ? sourceInfo.padding : 0);
    QCOMPARE(qint64(referenceFrames(work.path(QStringLiteral("piece.mp3"))).offsets.size()), last - first);
    QCOMPARE(readBytes(work.path(file)), source);
}

// Bytes the player's decoder is never shown (the header of a tag that
// claims more than the file holds, a VBRI header frame, a stretch of junk
// too large to resync through) do not move the cut: its offsets are those
// of the file, found here from the same audio without those bytes, and a
// piece cut to the sample plays what the same audio without them plays.
void TestBatch::splitTimeAroundSkippedBytes_data()
{
    QTest::addColumn<QByteArray>("clean");
    QTest::addColumn<qint64>("insertAt");
    QTest::addColumn<QByteArray>("inserted");

    const QByteArray huge = readBytes(fixture(QStringLiteral("id3v2_huge_size.mp3")));
    QTest::newRow("a tag header that claims more than the file") << huge.mid(10) << qint64(0) << huge.left(10);
    // Behind an ID3v2 tag of 42 bytes, a VBRI frame of 313.
    const QByteArray vbri = readBytes(fixture(QStringLiteral("vbri.mp3")));
    QTest::newRow("a VBRI header frame") << vbri.left(42) + vbri.mid(42 + 313) << qint64(42) << vbri.mid(42, 313);

    const QByteArray copy = readBytes(fixture(QStringLiteral("cbr_noinfo.mp3")));
    QByteArray junk(200 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &c : junk)
        c = char(random.bounded(256));
    QTest::newRow("200 KiB of junk between two frames")
        << copy.repeated(40) << qint64(copy.size()) * 20 << junk;
    // The decoder reads this one, behind an Info frame that a piece from
    // the start leaves out.
    const QByteArray info = readBytes(fixture(QStringLiteral("cbr.mp3")));
    QTest::newRow("200 KiB of junk behind an Info frame")
        << info << referenceFrames(fixture(QStringLiteral("cbr.mp3"))).offsets[20] << junk;
}

void TestBatch::splitTimeAroundSkippedBytes()
{
    QFETCH(QByteArray, clean);
    QFETCH(qint64, insertAt);
    QFETCH(QByteArray, inserted);

    Workspace work;
    writeBytes(work.path(QStringLiteral("clean.mp3")), clean);
    const QByteArray source = clean.left(insertAt) + inserted + clean.mid(insertAt);
    writeBytes(work.path(QStringLiteral("song.mp3")), source);
    const ReferenceFrames frames = referenceFrames(work.path(QStringLiteral("clean.mp3")));
    const auto inFile = [&](qint64 offset) { return offset < insertAt ? offset : offset + inserted.size(); };
    // libmpg123's AVX filter, where there is one, rounds a piece as it
    // rounds the source (see test_exact_piece).
    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;

    const qint64 length = frames.lengthMs();
    for (const auto &[fromMs, toMs] : {std::pair{qint64(0), length}, std::pair{length / 3, 2 * length / 3}}) {
        const qint64 first = frames.frameAt(fromMs);
        const qint64 start = first == 0 ? 0 : inFile(frames.offsets[size_t(first)]);
        const qint64 end =
            inFile(toMs >= length ? frames.audioEnd : frames.offsets[size_t(frames.frameAt(toMs))]);
        const QString range = QStringLiteral("%1-%2").arg(fromMs).arg(toMs);
        const Outcome outcome = work.run({QStringLiteral("--split-time"), range, QStringLiteral("song.mp3"),
                                          QStringLiteral("--whole-frames"), QStringLiteral("--output"),
                                          QStringLiteral("piece.mp3")});
        QCOMPARE(outcome.status, 0);
        // A piece from the first frame keeps what stands in front of the
        // audio, less what the decoder is never shown there.
        QByteArray expected = source.mid(start, end - start);
        if (first == 0 && insertAt <= frames.offsets.front())
            expected.remove(insertAt, inserted.size());
        QCOMPARE(withoutInfoFrame(readBytes(work.path(QStringLiteral("piece.mp3")))), withoutInfoFrame(expected));

        const Outcome exact = work.run({QStringLiteral("--split-time"), range, QStringLiteral("song.mp3"),
                                        QStringLiteral("--output"), QStringLiteral("exact.mp3")});
        QCOMPARE(exact.status, 0);
        // The places count the frames; a gapless decoder plays fewer, and a
        // TO past what it plays is the end.
        const GaplessDecode whole = decodeGapless(work.path(QStringLiteral("clean.mp3")), decoder);
        QVERIFY(decodeGapless(work.path(QStringLiteral("exact.mp3")), decoder).samples
                == whole.span(fromMs * whole.rate / 1000, qMin(toMs * whole.rate / 1000, whole.length())));
    }
    // The length is what a gapless decoder plays of the same audio without
    // those bytes.
    const GaplessDecode played = decodeGapless(work.path(QStringLiteral("clean.mp3")), decoder);
    const Outcome lengthOutcome = work.run({QStringLiteral("--length"), QStringLiteral("song.mp3")});
    QCOMPARE(lengthOutcome.out, QByteArray::number(played.length() * 1000 / played.rate) + '\n');
}

void TestBatch::splitTimeFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("exactToo"); // a cut to the sample is refused the same way

    QTest::newRow("from at the frames' length") << "cbr.mp3" << "1541-2000" << QByteArray("1541 ms is at or past the end") << false;
    // A FROM outside the audio, past its end or before its start, is
    // refused either way.
    QTest::newRow("from at the length played") << "cbr.mp3" << "1500-2000" << QByteArray("1500 ms is at or past the end")
                                               << true;
    QTest::newRow("from before the start, to the end")
        << "cbr.mp3" << "end-30s-end" << QByteArray("30000 ms before the end is before the start of the audio (1500 ms)")
        << true;
    QTest::newRow("from before the start, a length")
        << "cbr.mp3" << "end-1501+1s" << QByteArray("1501 ms before the end is before the start of the audio")
        << true;
    QTest::newRow("from past the length") << "cbr.mp3" << "5000-6000" << QByteArray("5000 ms is at or past the end") << false;
    QTest::newRow("one frame holds both") << "cbr.mp3" << "27-52" << QByteArray("fall in the same frame") << false;
    QTest::newRow("one frame holds both samples") << "cbr.mp3" << "1153smp-2303smp"
                                                  << QByteArray("1153 samples and 2303 samples fall in the same frame") << false;
    QTest::newRow("first frame holds both") << "cbr.mp3" << "0-26" << QByteArray("fall in the same frame") << false;
    QTest::newRow("sample rate changes") << "rate_change.mp3" << "100-200" << QByteArray("changes format partway") << false;
    QTest::newRow("no audio") << "random.mp3" << "0-100" << QByteArray("holds no MPEG audio") << false;
    QTest::newRow("free format") << "free_format.mp3" << "100-300"
                                 << QByteArray("free-format stream (its frames state no bit rate), which cannot be "
                                               "cut by time or at frames") << false;
    QTest::newRow("empty file") << "empty.mp3" << "0-100" << QByteArray("holds no MPEG audio") << false;
    QTest::newRow("missing source") << "" << "0-100" << QByteArray("No such file or directory") << false;
}

void TestBatch::splitTimeFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, range);
    QFETCH(QByteArray, message);
    QFETCH(bool, exactToo);

    Workspace work;
    const QString name = file.isEmpty() ? QStringLiteral("gone.mp3") : file;
    if (!file.isEmpty())
        work.add(file, file);
    const QStringList before = work.names();

    for (const bool wholeFrames : {true, false}) {
        if (!wholeFrames && !exactToo)
            continue;
        QStringList arguments{QStringLiteral("--split-time"), range, name};
        if (wholeFrames)
            arguments << QStringLiteral("--whole-frames");
        const Outcome outcome = work.run(arguments);
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains(message), outcome.err.constData());
        QCOMPARE(work.names(), before);
    }
}

// The places of a cut written as the command line takes them, and the
// samples they stand for at 44.1 kHz or 24 kHz.
struct ExactCase
{
    const char *file;
    const char *range;
    qint64 from;
    qint64 to; // -1: to the end
};

void TestBatch::shortPiecesInFfmpeg_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<qint64>("length");

    // cbr.mp3: 44.1 kHz, 1152 samples a frame, its LAME delay 576: its first
    // frame plays up to sample 47, the frame that holds sample 30000 from
    // 29999 on.
    QTest::newRow("one sample, from the start") << "0smp+1smp" << qint64(1);
    QTest::newRow("441 samples, from the start") << "0smp+441smp" << qint64(441);
    QTest::newRow("a sample short of a frame, from the start") << "0smp+1151smp" << qint64(1151);
    QTest::newRow("one frame's samples") << "30000smp+1152smp" << qint64(1152);
    QTest::newRow("one frame and a sample") << "30000smp+1153smp" << qint64(1153);
    QTest::newRow("30 ms") << "30000smp+1323smp" << qint64(1323);
    QTest::newRow("two samples across a frame's border") << "29998smp+2smp" << qint64(2);
}

// ffmpeg (5.1) plays a short piece as long as libmpg123 does, and as long
// as asked: it opens a piece only when a second frame follows the first
// behind the Info frame.
void TestBatch::shortPiecesInFfmpeg()
{
    QFETCH(QString, range);
    QFETCH(qint64, length);

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed (scripts/deps installs it)");
    Workspace work;
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    const Outcome outcome = work.run({QStringLiteral("--split-time"), range, QStringLiteral("song.mp3"),
                                      QStringLiteral("--output"), QStringLiteral("piece.mp3")});
    QCOMPARE(outcome.status, 0);
    const QString piece = work.path(QStringLiteral("piece.mp3"));
    const GaplessDecode decoded = decodeGapless(piece);
    QVERIFY(decoded.opened);
    QCOMPARE(decoded.length(), length);

    QProcess process;
    process.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                           QStringLiteral("-i"), piece, QStringLiteral("-f"), QStringLiteral("s16le"),
                           QStringLiteral("-")});
    QVERIFY(process.waitForFinished(-1));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
    const QByteArray samples = process.readAllStandardOutput();
    QCOMPARE(qint64(samples.size()) / (2 * decoded.channels), length);
}

void TestBatch::exactPieces_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("range");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");

    // What a gapless decoder plays: cbr.mp3 and id3v2_large.mp3 66150
    // samples at 44.1 kHz, vbr_xing.mp3 52920, cbr24k.mp3 (MPEG 2) 36000 at
    // 24 kHz, cbr_noinfo.mp3 (no header) 67968.
    const ExactCase cases[] = {
        {"cbr.mp3", "0-500", 0, 22050},
        {"cbr.mp3", "0:00.3-9:00", 13230, -1},
        {"cbr.mp3", "12345smp-40001smp", 12345, 40001},
        {"cbr.mp3", "30000smp-30001smp", 30000, 30001},
        {"cbr.mp3", "0-1500", 0, -1},
        {"cbr.mp3", "0smp-1152smp", 0, 1152},
        {"cbr.mp3", "64998smp-66150smp", 64998, -1},
        // Places in two units: 30000 samples are 680 ms, before 1000 ms
        // and after 500 ms.
        {"cbr.mp3", "30000smp-1000", 30000, 44100},
        {"cbr.mp3", "500-30000smp", 22050, 30000},
        {"cbr.mp3", "30000smp-0.75s", 30000, 33075},
        {"vbr_xing.mp3", "250-0:00.800", 11025, 35280},
        {"vbr_xing.mp3", "0-100000smp", 0, -1},
        {"vbr_xing.mp3", "20000smp-20001smp", 20000, 20001},
        {"vbr_xing.mp3", "51768smp-52920smp", 51768, -1},
        {"cbr24k.mp3", "0-0:00.5", 0, 12000},
        {"cbr24k.mp3", "7989smp-16721smp", 7989, 16721},
        {"cbr24k.mp3", "18000smp-18001smp", 18000, 18001},
        {"cbr24k.mp3", "1000-5000", 24000, -1},
        {"cbr_noinfo.mp3", "0-1000", 0, 44100},
        {"cbr_noinfo.mp3", "100smp-5000smp", 100, 5000},
        {"cbr_noinfo.mp3", "33333smp-67968smp", 33333, -1},
        {"cbr_noinfo.mp3", "40000smp-40001smp", 40000, 40001},
        {"id3v2_large.mp3", "0-0:01", 0, 44100},
        {"id3v2_large.mp3", "20000smp-21152smp", 20000, 21152},
        {"id3v2_large.mp3", "0:00:00.5-0:00:02", 22050, -1},
        // Places from the end, and FROM+LENGTH (in one unit, and in two).
        {"cbr.mp3", "end-0.5s-end", 66150 - 22050, -1},
        {"cbr.mp3", "end-1s-end-0.25s", 66150 - 44100, 66150 - 11025},
        {"cbr.mp3", "0:00.5-end-100smp", 22050, 66050},
        {"vbr_xing.mp3", "end-1152smp-end", 52920 - 1152, -1},
        {"cbr.mp3", "500+250", 22050, 33075},
        {"cbr.mp3", "1000smp+0.5s", 1000, 1000 + 22050},
        {"cbr24k.mp3", "end-0.5s+100smp", 36000 - 12000, 36000 - 12000 + 100},
        {"cbr.mp3", "1s+10s", 44100, -1},
    };
    for (const ExactCase &c : cases)
        QTest::addRow("%s %s", c.file, c.range) << c.file << c.range << c.from << c.to;
}

// --split-time: the piece that a gapless decoder (libmpg123 here) plays as
// the source's samples from FROM to TO, its Info frame counting its own
// frames and bytes, its length what --length says.
void TestBatch::exactPieces()
{
    QFETCH(QString, file);
    QFETCH(QString, range);
    QFETCH(qint64, from);
    QFETCH(qint64, to);

    Workspace work;
    const QByteArray source = work.add(file, file);
    // libmpg123's AVX filter, where there is one, rounds the piece as it
    // rounds the source (see test_exact_piece); its others may differ by
    // one step of rounding.
    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;
    const GaplessDecode whole = decodeGapless(work.path(file), decoder);
    if (to < 0)
        to = whole.length();

    const Outcome outcome = work.run({QStringLiteral("--split-time"), range, file, QStringLiteral("--output"),
                                      QStringLiteral("piece.mp3")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    const QByteArray piece = readBytes(work.path(QStringLiteral("piece.mp3")));
    QCOMPARE(outcome.out, QStringLiteral("Made piece.mp3 (%1 bytes)\n").arg(piece.size()).toUtf8());
    QCOMPARE(readBytes(work.path(file)), source);

    const GaplessDecode decoded = decodeGapless(work.path(QStringLiteral("piece.mp3")), decoder);
    QCOMPARE(decoded.length(), to - from);
    if (decoder) {
        QVERIFY(decoded.samples == whole.span(from, to));
    } else {
        const std::vector<qint16> expected = whole.span(from, to);
        for (size_t i = 0; i < expected.size(); ++i)
            QVERIFY(qAbs(int(decoded.samples[i]) - int(expected[i])) <= 1);
    }

    // Behind the source's ID3v2 tag, an Info frame that counts the frames
    // a decoder finds and every byte to the end.
    qint64 tag = 0;
    if (piece.startsWith("ID3"))
        tag = 10 + ((qint64(uchar(piece[6])) << 21) | (qint64(uchar(piece[7])) << 14) | (qint64(uchar(piece[8])) << 7)
                    | qint64(uchar(piece[9])));
    QCOMPARE(tag > 0, source.startsWith("ID3"));
    const bool mpeg1 = (uchar(piece[tag + 1]) & 0x18) == 0x18;
    const qint64 xing = tag + 4 + (mpeg1 ? 32 : 17);
    QVERIFY(piece.mid(xing, 4) == "Info" || piece.mid(xing, 4) == "Xing");
    const auto big32 = [&](qint64 at) {
        return (qint64(uchar(piece[at])) << 24) | (qint64(uchar(piece[at + 1])) << 16)
            | (qint64(uchar(piece[at + 2])) << 8) | qint64(uchar(piece[at + 3]));
    };
    QCOMPARE(big32(xing + 8), countFrames(work.path(QStringLiteral("piece.mp3"))));
    const qint64 id3v1 = piece.size() >= 128 && piece.mid(piece.size() - 128, 3) == "TAG" ? 128 : 0;
    QCOMPARE(big32(xing + 12), qint64(piece.size()) - tag - id3v1);

    const Outcome length = work.run({QStringLiteral("--length"), QStringLiteral("piece.mp3")});
    QCOMPARE(length.out, QByteArray::number((to - from) * 1000 / whole.rate) + '\n');
}

// The source's tags, read back with TagLib: the ID3v2 tag with its picture
// in front of every piece, the ID3v1 tag behind one that reaches the end;
// none with --no-tags; and --whole-frames keeps the bytes as they stand.
void TestBatch::exactTags()
{
    Workspace work;
    const QByteArray source = work.add(QStringLiteral("tagged.mp3"), QStringLiteral("song.mp3"));
    struct Case
    {
        QStringList options;
        bool id3v2;
        bool id3v1;
    };
    const Case cases[] = {
        {{QStringLiteral("10000smp-30000smp")}, true, false},
        {{QStringLiteral("10000smp-9:00")}, true, true},
        {{QStringLiteral("10000smp-9:00"), QStringLiteral("--no-tags")}, false, false},
    };
    for (const Case &c : cases) {
        const Outcome outcome = work.run(QStringList{QStringLiteral("--split-time")} + c.options
                                         + QStringList{QStringLiteral("song.mp3"), QStringLiteral("--output"),
                                                       QStringLiteral("piece.mp3")});
        QCOMPARE(outcome.status, 0);
        TagLib::MPEG::File piece(QFile::encodeName(work.path(QStringLiteral("piece.mp3"))).constData(), false);
        QCOMPARE(piece.hasID3v2Tag(), c.id3v2);
        QCOMPARE(piece.hasID3v1Tag(), c.id3v1);
        if (c.id3v2) {
            QCOMPARE(QString::fromStdString(piece.ID3v2Tag()->title().to8Bit(true)), QStringLiteral("Whole Song"));
            QCOMPARE(QString::fromStdString(piece.ID3v2Tag()->album().to8Bit(true)), QStringLiteral("Fixtures"));
            QCOMPARE(piece.ID3v2Tag()->frameList("APIC").size(), 1u);
        }
        if (c.id3v1)
            QCOMPARE(QString::fromStdString(piece.ID3v1Tag()->artist().to8Bit(true)), QStringLiteral("Parvane"));
        const QByteArray bytes = readBytes(work.path(QStringLiteral("piece.mp3")));
        if (!c.id3v2)
            QVERIFY(!bytes.startsWith("ID3"));
    }
    QCOMPARE(readBytes(work.path(QStringLiteral("song.mp3"))), source);
}

void TestBatch::exactMessages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");

    // headless.mp3 was cut from another file: its first frame borrows
    // bytes (the bit reservoir) it does not hold, so nothing before the
    // decoder's own delay of 529 samples can be made exact.
    QTest::newRow("reservoir beyond the file's start") << "headless.mp3" << "0-1000" << 0
                                                       << QByteArray("the piece starts at sample 529 instead of 0");
    QTest::newRow("format change") << "rate_change.mp3" << "1000-2000" << 1
                                   << QByteArray("changes format partway, at 1516 ms");
    QTest::newRow("from at the length") << "cbr.mp3" << "1500-2000" << 1
                                        << QByteArray("1500 ms is at or past the end of the audio (66150 samples");
    // An empty range is a bad value, also once a time and a count of
    // samples are both samples.
    QTest::newRow("the same sample twice") << "cbr.mp3" << "1000-44100smp" << 2
                                           << QByteArray("1000 ms and 44100 samples are the same sample");
    // Mixed units are compared once the rate is known: 30000 samples are
    // 0.68 s, before 1 s; 60000 samples are 1.36 s, after 1 s.
    QTest::newRow("mixed units, forwards") << "cbr.mp3" << "30000smp-1000" << 0 << QByteArray();
    QTest::newRow("mixed units, backwards") << "cbr.mp3" << "60000smp-1000" << 2
                                            << QByteArray("1000 ms comes before 60000 samples at 44100 Hz, so the "
                                                          "range is empty");
    QTest::newRow("no audio") << "random.mp3" << "0-100" << 1 << QByteArray("holds no MPEG audio");
    // Free-format frames state no bit rate: the scan reads the one (through
    // libmpg123), not the other; no cut is made of either, and the reason
    // is said.
    QTest::newRow("free format") << "free_format.mp3" << "100-300" << 1
                                 << QByteArray("cannot cut free_format.mp3 by time: it is a free-format stream (its "
                                               "frames state no bit rate), which cannot be cut by time or at frames");
    QTest::newRow("free format the scan cannot read")
        << "free_format_long.mp3" << "100-300" << 1
        << QByteArray("it is a free-format stream (its frames state no bit rate), which this program cannot read");
    // Layer II frames stand alone: cut at frames, with a word on standard
    // output and none on standard error.
    QTest::newRow("layer II") << "layer2.mp3" << "0-100" << 0 << QByteArray();
}

// What cannot be made exact is said: a start moved says where it went (and
// the piece is made), a source that cannot be cut at all is refused and
// nothing is made.
void TestBatch::exactMessages()
{
    QFETCH(QString, file);
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(QByteArray, message);

    Workspace work;
    if (file == QLatin1String("layer2.mp3")) {
        // Layer II frames: 44.1 kHz stereo at 192 kbit/s, the header
        // repeated with zeros behind it, as many as a run needs.
        QByteArray frame(626, '\0');
        frame[0] = char(0xff);
        frame[1] = char(0xfd);
        frame[2] = char(0xa0);
        frame[3] = char(0x04);
        writeBytes(work.path(file), frame.repeated(40));
    } else {
        work.add(file, file);
    }
    const QStringList before = work.names();
    const Outcome outcome = work.run({QStringLiteral("--split-time"), range, file, QStringLiteral("--output"),
                                      QStringLiteral("piece.mp3")});
    QCOMPARE(outcome.status, status);
    QVERIFY2(message.isEmpty() ? outcome.err.isEmpty()
                               : outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message),
             outcome.err.constData());
    if (status != 0)
        QCOMPARE(work.names(), before);
    else
        QVERIFY(QFileInfo(work.path(QStringLiteral("piece.mp3"))).size() > 0);
}

void TestBatch::length_data()
{
    QTest::addColumn<QString>("file");

    for (const char *name : {"cbr.mp3", "cbr24k.mp3", "vbr_xing.mp3", "vbr_noxing.mp3", "mono8k.mp3",
                             "mono22k.mp3", "id3v2_large.mp3", "ape_id3v1.mp3", "truncated.mp3",
                             "junk_middle.mp3", "rate_change.mp3", "one_frame.mp3", "free_format.mp3"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The length is the player's, to the millisecond, damaged files included;
// for a stream of one format it is what a gapless decoder plays (the LAME
// tag's delay and padding left out).
void TestBatch::length()
{
    QFETCH(QString, file);

    Workspace work;
    work.add(file, file);
    const Outcome outcome = work.run({QStringLiteral("--length"), file});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.out, QByteArray::number(playerLength(fixture(file))) + '\n');
    const bool loneFrame = file == u"one_frame.mp3";
    const ReferenceFrames frames = referenceFrames(fixture(file), loneFrame);
    QVERIFY(!frames.samples.empty());
    if (frames.oneRate && loneFrame) {
        // A lone frame without an Info frame: nothing for a gapless decoder to drop.
        QCOMPARE(outcome.out, QByteArray::number(frames.lengthMs()) + '\n');
    } else if (frames.oneRate) {
        const GaplessDecode played = decodeGapless(fixture(file));
        QCOMPARE(outcome.out, QByteArray::number(played.length() * 1000 / played.rate) + '\n');
    }
}

void TestBatch::lengthFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("random bytes") << "random.mp3" << QByteArray("holds no MPEG audio");
    QTest::newRow("text") << "text.mp3" << QByteArray("holds no MPEG audio");
    QTest::newRow("empty") << "empty.mp3" << QByteArray("holds no MPEG audio");
    QTest::newRow("a tag and nothing else") << "tag_only.mp3" << QByteArray("holds no MPEG audio");
    QTest::newRow("free format the scan cannot read")
        << "free_format_long.mp3"
        << QByteArray("cannot measure free_format_long.mp3: it is a free-format stream (its frames state no bit "
                      "rate), which this program cannot read");
    QTest::newRow("missing") << "" << QByteArray("cannot read gone.mp3: No such file or directory");
}

void TestBatch::lengthFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, message);

    Workspace work;
    const QString name = file.isEmpty() ? QStringLiteral("gone.mp3") : file;
    if (!file.isEmpty())
        work.add(file, file);
    const Outcome outcome = work.run({QStringLiteral("--length"), name});
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.out, QByteArray());
    QVERIFY2(outcome.err.contains(message), outcome.err.constData());
}

// The song list's lines as the listing makes them: on standard output one
// per line, or in a file with CR LF.
void TestBatch::songList()
{
    Workspace work;
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("music")));
    for (const char *name : {"Quill - Rain.mp3", "intro.mp3", "Marrow - Tide.MP3", "notes.txt", "README"})
        writeBytes(work.path(QStringLiteral("music/")) + QLatin1String(name), "x");

    const Outcome missing = work.run({QStringLiteral("--song-list"), QStringLiteral("nowhere")});
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.err.contains("cannot list nowhere: No such file or directory"), missing.err.constData());

    struct Case
    {
        QStringList options;
        QString extension;
        bool all;
        QString separator;
        bool useSeparator;
    };
    const QList<Case> cases = {
        {{}, QStringLiteral("MP3"), false, QStringLiteral("-"), true},
        {{QStringLiteral("--all"), QStringLiteral("--no-sep")}, QString(), true, QStringLiteral("-"), false},
        {{QStringLiteral("--ext"), QStringLiteral("txt"), QStringLiteral("--sep"), QStringLiteral(" - ")},
         QStringLiteral("txt"), false, QStringLiteral(" - "), true},
        {{QStringLiteral("--ext="), QStringLiteral("--no-sep")}, QString(), false, QStringLiteral("-"), false},
    };
    for (const Case &c : cases) {
        SongList::Options options;
        options.extension = c.all ? std::nullopt : std::optional<QString>(c.extension);
        options.separator = c.useSeparator ? std::optional<QString>(c.separator) : std::nullopt;
        const QList<QByteArray> lines = SongList::folderLines(work.path(QStringLiteral("music")), options);
        QVERIFY(!lines.isEmpty());
        QByteArray printed;
        QByteArray written;
        for (const QByteArray &line : lines) {
            printed += line + '\n';
            written += line + "\r\n";
        }
        const QStringList arguments = QStringList{QStringLiteral("--song-list"), QStringLiteral("music")} + c.options;
        const Outcome toStdout = work.run(arguments);
        QCOMPARE(toStdout.status, 0);
        QCOMPARE(toStdout.out, printed);

        const Outcome toFile = work.run(arguments + QStringList{QStringLiteral("--output"), QStringLiteral("list.txt")});
        QCOMPARE(toFile.status, 0);
        QCOMPARE(readBytes(work.path(QStringLiteral("list.txt"))), written);
        QCOMPARE(toFile.out, QStringLiteral("Made list.txt (%1 bytes)\n").arg(written.size()).toUtf8());
    }
    const Outcome full = work.run({QStringLiteral("--song-list"), QStringLiteral("music"), QStringLiteral("--output"),
                                   QStringLiteral("/dev/full")});
    QCOMPARE(full.status, 1);
    QVERIFY2(full.err.contains("unable to write to /dev/full"), full.err.constData());
}

// A folder read that fails part-way is a failure, not a shorter list: the
// real work, run by a program whose folder reads end with EIO after two
// entries (no file system at hand fails on demand).
void TestBatch::songListReadFailsPartWay()
{
    Workspace work;
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("music")));
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        writeBytes(work.path(QStringLiteral("music/")) + QLatin1String(name), "x");
    RunSetup failing;
    failing.program = QStringLiteral(PARVANE_FAILING_READ_PROGRAM);

    const Outcome whole = work.run({QStringLiteral("--song-list"), QStringLiteral("music")});
    QCOMPARE(whole.status, 0);
    for (const QStringList &output : {QStringList(), QStringList{QStringLiteral("--output"), QStringLiteral("list.txt")}}) {
        const Outcome outcome = work.run(QStringList{QStringLiteral("--song-list"), QStringLiteral("music")} + output,
                                         failing);
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.err, QByteArray("mp3parvane: Cannot read the folder music: Input/output error\n"));
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY(!QFileInfo::exists(work.path(QStringLiteral("list.txt"))));
    }
}

void TestBatch::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    const QByteArray notBytes("is not a byte range FIRST:END");
    for (const char *range : {"a:b", "-1:5", "5", ":5", "5:", "1:2:3", "", " 1:5", "1e3:2000", "+1:5",
                              "9999999999999999999:99999999999999999999"})
        QTest::addRow("bytes '%s'", range) << QStringList{"--split-bytes", range, "song.mp3"} << notBytes;
    QTest::newRow("bytes, empty range") << QStringList{"--split-bytes", "5:5", "song.mp3"}
                                        << QByteArray("END must be greater than FIRST");
    QTest::newRow("bytes, end before first") << QStringList{"--split-bytes", "10:5", "song.mp3"}
                                             << QByteArray("END must be greater than FIRST");

    const QByteArray notTimes("is not a time range FROM-TO");
    for (const char *range : {"abc", "1000", "-1000", "1000-", "1:60-2:00", "1:00:60-2:00:00", "1:60:00-2:00:00",
                              "1:100:00-2:00:00", "1.5-2000", "1:5-2:00", "0:00.-1:00", "1:2:3:4-5", "",
                              "1 - 2"})
        QTest::addRow("time '%s'", range) << QStringList{"--split-time", range, "song.mp3"} << notTimes;
    for (const char *range : {"end-", "end+", "end-abc", "1000+", "+1000", "1000+end-5", "end--5",
                              "1000+-5", "1+2+3"})
        QTest::addRow("time '%s'", range) << QStringList{"--split-time", range, "song.mp3"} << notTimes;
    QTest::newRow("time, an empty length") << QStringList{"--split-time", "1:00+0", "song.mp3"}
                                           << QByteArray("TO must be later than FROM");
    QTest::newRow("time, from the end, end before start")
        << QStringList{"--split-time", "end-1s-end-2s", "song.mp3"} << QByteArray("TO must be later than FROM");
    QTest::newRow("time, a line break after FROM") << QStringList{"--split-time", "1000\n-2000", "song.mp3"}
                                                   << notTimes;
    QTest::newRow("time, a line break after TO") << QStringList{"--split-time", "0-1:00\n", "song.mp3"}
                                                 << notTimes;
    QTest::newRow("time, empty range") << QStringList{"--split-time", "1:00-60000", "song.mp3"}
                                       << QByteArray("TO must be later than FROM");
    QTest::newRow("time, end before start") << QStringList{"--split-time", "62000-1:00.5", "song.mp3"}
                                            << QByteArray("TO must be later than FROM");
    for (const char *range : {"1.5smp-2smp", "smp-10smp", "-5smp", "10smp-", "1:00smp-2:00", "1e3smp-2000smp",
                              "1:00s-2:00", "1.5-2ms", "1.s-2s", "1.5 s-2s", "100S-200S", "10sm-20sm", "100US-1s"})
        QTest::addRow("places '%s'", range) << QStringList{"--split-time", range, "song.mp3"} << notTimes;
    // Every empty range is a bad value, however it is written: TO before
    // FROM once a count of samples and a time are both samples, or once a
    // place from the end is found.
    QTest::newRow("samples then a time, backwards") << QStringList{"--split-time", "100000smp-1000", "song.mp3"}
                                                    << QByteArray("1000 ms comes before 100000 samples at 44100 Hz");
    QTest::newRow("a time then samples, backwards") << QStringList{"--split-time", "1001-44100smp", "song.mp3",
                                                                   "--whole-frames"}
                                                    << QByteArray("44100 samples comes before 1001 ms at 44100 Hz");
    QTest::newRow("to from the end, before FROM") << QStringList{"--split-time", "1000-end-1200", "song.mp3"}
                                                  << QByteArray("is empty in song.mp3: TO must be later than FROM");
    QTest::newRow("fractions of one millisecond") << QStringList{"--split-time", "1.0005s-1000.5ms", "song.mp3"}
                                                  << QByteArray("TO must be later than FROM");
    QTest::newRow("samples, empty range") << QStringList{"--split-time", "100smp-100smp", "song.mp3"}
                                          << QByteArray("TO must be later than FROM");
    // Seconds and milliseconds are one unit: judged before the source is read.
    QTest::newRow("seconds, end before start") << QStringList{"--split-time", "5s-4999ms", "song.mp3"}
                                               << QByteArray("TO must be later than FROM");
    QTest::newRow("whole frames without tags") << QStringList{"--split-time", "0-5", "song.mp3", "--whole-frames",
                                                              "--no-tags"}
                                               << QByteArray("--no-tags and --whole-frames cannot be used together");
    QTest::newRow("whole frames alone") << QStringList{"--split-bytes", "0:5", "song.mp3", "--whole-frames"}
                                        << QByteArray("--whole-frames cannot be used with --split-bytes");
    QTest::newRow("no tags with the length") << QStringList{"--length", "song.mp3", "--no-tags"}
                                             << QByteArray("--no-tags cannot be used with --length");

    QTest::newRow("unknown option") << QStringList{"--length", "song.mp3", "--fast"}
                                    << QByteArray("Unknown option 'fast'");
    QTest::newRow("missing value") << QStringList{"--length"} << QByteArray("Missing value after '--length'");
    QTest::newRow("two kinds of work") << QStringList{"--length", "song.mp3", "--split-bytes", "0:5", "song.mp3"}
                                       << QByteArray("cannot be used together");
    QTest::newRow("an option twice") << QStringList{"--split-bytes", "0:5", "song.mp3", "--output", "a", "--output",
                                                    "b"}
                                     << QByteArray("--output is given more than once");
    QTest::newRow("no source") << QStringList{"--split-bytes", "0:5"} << QByteArray("needs exactly one SOURCE");
    QTest::newRow("two sources") << QStringList{"--split-time", "0-5", "song.mp3", "other.mp3"}
                                 << QByteArray("needs exactly one SOURCE");
    QTest::newRow("empty output name") << QStringList{"--split-bytes", "0:5", "song.mp3", "--output", ""}
                                       << QByteArray("--output needs a file name");
    QTest::newRow("output is a folder") << QStringList{"--split-bytes", "0:5", "song.mp3", "--output", "."}
                                        << QByteArray("--output . is a folder: name the new file");
    QTest::newRow("output ends in a slash") << QStringList{"--split-time", "0-500", "song.mp3", "--output", "new/"}
                                            << QByteArray("--output new/ is a folder: name the new file");
    QTest::newRow("output alone") << QStringList{"--output", "x.mp3", "song.mp3"}
                                  << QByteArray("--output needs --split-bytes, --split-time or --song-list");
    QTest::newRow("output with length") << QStringList{"--length", "song.mp3", "--output", "x"}
                                        << QByteArray("--output cannot be used with --length");
    QTest::newRow("length and a file") << QStringList{"--length", "song.mp3", "other.mp3"}
                                       << QByteArray("unexpected argument 'other.mp3'");
    QTest::newRow("ext without a song list") << QStringList{"--split-bytes", "0:5", "song.mp3", "--ext", "mp3"}
                                             << QByteArray("--ext belongs to --song-list");
    QTest::newRow("ext and all") << QStringList{"--song-list", ".", "--ext", "mp3", "--all"}
                                 << QByteArray("--ext and --all cannot be used together");
    QTest::newRow("sep and no-sep") << QStringList{"--song-list", ".", "--sep", "_", "--no-sep"}
                                    << QByteArray("--sep and --no-sep cannot be used together");
    QTest::newRow("song list and a file") << QStringList{"--song-list", ".", "song.mp3"}
                                          << QByteArray("unexpected argument 'song.mp3'");
}

// A bad option or value: a message that points to --help, status 2, nothing
// read or made.
void TestBatch::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    Workspace work;
    const QByteArray source = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    const QStringList before = work.names();

    const Outcome outcome = work.run(arguments);
    QCOMPARE(outcome.status, 2);
    QVERIFY2(outcome.err.startsWith("mp3parvane: ") && outcome.err.contains(message), outcome.err.constData());
    QVERIFY(outcome.err.contains("Try 'mp3parvane --help'"));
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(work.names(), before);
    QCOMPARE(readBytes(work.path(QStringLiteral("song.mp3"))), source);
}

void TestBatch::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("help");

    QTest::newRow("--help") << "--help" << true;
    QTest::newRow("-h") << "-h" << true;
    QTest::newRow("--version") << "--version" << false;
    QTest::newRow("-v") << "-v" << false;
}

void TestBatch::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(bool, help);

    Workspace work;
    const Outcome outcome = work.run({option});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.err, QByteArray());
    if (!help) {
        QVERIFY2(outcome.out.startsWith("MP3 Parvane " PARVANE_VERSION "\nLicense GPL-3.0-or-later: "), outcome.out);
        return;
    }
    for (const char *name : {"--split-bytes FIRST:END SOURCE", "--split-time FROM-TO SOURCE", "--whole-frames",
                             "--no-tags", "--length FILE",
                             "--song-list FOLDER", "--output FILE", "--ext TEXT", "--all", "--sep TEXT", "--no-sep",
                             "--version", "Exit status: 0 done, 1 the work failed, 2 a bad option or value."})
        QVERIFY2(outcome.out.contains(name), name);
}

// The table of options is the one list of them: each is told apart from
// the window's arguments by it, parsed by the work without a window (whose
// messages start with the program's name), and listed by --help as it is
// spelled there, in lines a terminal shows whole.
void TestBatch::everyOptionOfTheTable()
{
    Workspace work;
    const Outcome help = work.run({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(!batchOptions().empty());
    for (const BatchOption &option : batchOptions()) {
        const QString name = QStringLiteral("--") + QLatin1String(option.name);
        QVERIFY2(requestsBatch({QStringLiteral("mp3parvane"), name}), option.name);
        QVERIFY2(requestsBatch({QStringLiteral("mp3parvane"), QStringLiteral("a.mp3"), name + QStringLiteral("=x")}),
                 option.name);
        QVERIFY2(!requestsBatch({QStringLiteral("mp3parvane"), QStringLiteral("--"), name}), option.name);

        // Alone, each is a mistake that the work without a window explains.
        const Outcome alone = work.run({name});
        QCOMPARE(alone.status, 2);
        QVERIFY2(alone.err.startsWith("mp3parvane: "), alone.err.constData());

        const QString spelled = option.valueName ? name + QLatin1Char(' ') + QLatin1String(option.valueName) : name;
        QVERIFY2(help.out.contains(spelled.toUtf8()), qPrintable(spelled));
    }
    // Every line fits a terminal of 80 columns, but the one that names the
    // help page's path, which is never broken.
    for (const QByteArray &line : help.out.split('\n')) {
        if (!line.startsWith("The full help is in "))
            QVERIFY2(QString::fromUtf8(line).size() <= 80, line.constData());
    }
}

void TestBatch::windowArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("a file") << QStringList{"song.mp3"};
    QTest::newRow("toolkit options") << QStringList{"-platform", "offscreen", "-reverse", "song.mp3"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("short help") << QStringList{"-h"};
    QTest::newRow("version") << QStringList{"--version"};
    QTest::newRow("an unknown option") << QStringList{"--bogus"};
    QTest::newRow("the start of an option") << QStringList{"--split"};
    QTest::newRow("an option with more to it") << QStringList{"--lengthy"};
    QTest::newRow("an option after --") << QStringList{"--", "--length"};
    QTest::newRow("a file named like an option") << QStringList{"length"};
}

// Arguments without an option of the table are the window's: its own
// command line reads them.
void TestBatch::windowArguments()
{
    QFETCH(QStringList, arguments);
    QVERIFY(!requestsBatch(QStringList{QStringLiteral("mp3parvane")} + arguments));
}

void TestBatch::standardOutputFull_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("length") << QStringList{"--length", "song.mp3"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("split") << QStringList{"--split-bytes", "0:100", "song.mp3"};
}

// What a run prints is part of its work: output that cannot be written (a
// full disk behind a redirection) is a failure, not a success.
void TestBatch::standardOutputFull()
{
    QFETCH(QStringList, arguments);

    Workspace work;
    work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    RunSetup setup;
    setup.stdoutFile = QStringLiteral("/dev/full");
    const Outcome outcome = work.run(arguments, setup);
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("cannot write to standard output: No space left on device"), outcome.err.constData());
}

QTEST_GUILESS_MAIN(TestBatch)
void TestBatch::windowCannotStart_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("missing") << QString() << QByteArray("mp3parvane: cannot load the window (");
    QTest::newRow("from another build") << QStringLiteral(PARVANE_OTHER_BUILD_WINDOW)
                                        << QByteArray("belongs to another build of the program");
}

// The program without a window it can use: a copy of the program with no
// window module beside it, or with one from another build. Asked for the
// window it says so and ends; everything else still works.
void TestBatch::windowCannotStart()
{
    QFETCH(QString, module);
    QFETCH(QByteArray, message);

    Workspace work;
    const QByteArray song = work.add(QStringLiteral("cbr.mp3"), QStringLiteral("song.mp3"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("program")));
    RunSetup setup;
    setup.program = work.path(QStringLiteral("program/mp3parvane"));
    QVERIFY(QFile::copy(QStringLiteral(PARVANE_BINARY), setup.program));
    if (!module.isEmpty())
        QVERIFY(QFile::copy(module, work.path(QStringLiteral("program/mp3parvane-window.so"))));

    for (const QStringList &arguments : {QStringList(), QStringList{QStringLiteral("song.mp3")}}) {
        const Outcome window = work.run(arguments, setup);
        QCOMPARE(window.status, 1);
        QVERIFY2(window.err.startsWith("mp3parvane: ") && window.err.contains(message), window.err.constData());
        QCOMPARE(window.out, QByteArray());
    }

    const Outcome help = work.run({QStringLiteral("--help")}, setup);
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains("--split-bytes FIRST:END SOURCE"));
    const Outcome version = work.run({QStringLiteral("--version")}, setup);
    QCOMPARE(version.status, 0);
    QVERIFY2(version.out.startsWith("MP3 Parvane " PARVANE_VERSION "\nLicense GPL-3.0-or-later: "), version.out);
    const Outcome unknown = work.run({QStringLiteral("--no-such-option")}, setup);
    QCOMPARE(unknown.status, 2);
    const Outcome cut = work.run({QStringLiteral("--split-bytes"), QStringLiteral("0:100"), QStringLiteral("song.mp3")}, setup);
    QCOMPARE(cut.status, 0);
    QCOMPARE(readBytes(work.path(QStringLiteral("Split - song.mp3"))), song.first(100));
}

#include "test_batch.moc"

namespace {

// The README's example command lines: those of the block of its section
// "Command line", comments left out.
QStringList readmeExampleLines()
{
    QFile readme(QStringLiteral(PARVANE_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("\n## Command line\n"));
    const qsizetype start = text.indexOf(QStringLiteral("```sh\n"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 6);
    if (section < 0 || start < 0 || end < 0)
        return {};
    static const QRegularExpression comment(QStringLiteral("\\s+#.*$"));
    QStringList lines;
    for (QString line : text.mid(start + 6, end - start - 6).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.remove(comment);
    return lines;
}

// An MP3 file of `copies` copies of a clean CBR file, 1.5 s each.
QByteArray repeatedSource(int copies)
{
    return readBytes(fixture(QStringLiteral("cbr_noinfo.mp3"))).repeated(copies);
}

// The chapters "One" and "Two" (the first and the second half of a second)
// put into the ID3v2 tag of a file.
bool addChapters(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    const char *titles[] = {"One", "Two"};
    for (uint i = 0; i < 2; ++i) {
        TagLib::ID3v2::FrameList embedded;
        auto *title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
        title->setText(titles[i]);
        embedded.append(title);
        tag->addFrame(new TagLib::ID3v2::ChapterFrame(TagLib::ByteVector(titles[i]), i * 500, i * 500 + 500,
                                                      0xFFFFFFFF, 0xFFFFFFFF, embedded));
    }
    return file.save(TagLib::MPEG::File::ID3v2);
}

// Makes the file an example names, in `folder`.
bool makeExampleFile(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const auto copyOf = [&](const char *fixtureName) { return QFile::copy(fixture(QString::fromLatin1(fixtureName)), path); };
    const auto text = [&](const QByteArray &bytes) {
        writeBytes(path, bytes);
        return true;
    };
    // A 7-minute song of 5 MB; a concert past 7:45.5; a radio show of 11
    // minutes.
    if (name == u"song.mp3")
        return text(repeatedSource(280));
    if (name == u"concert.mp3")
        return text(repeatedSource(330));
    if (name == u"radio-show.mp3")
        return text(repeatedSource(440));
    if (name == u"lecture.mp3" || name == u"talk.mp3" || name == u"mix.mp3" || name == u"album.mp3"
        || name == u"hidden.mp3" || name == u"show.mp3")
        return copyOf("cbr.mp3");
    if (name == u"audiobook.mp3" || name == u"book-one.mp3" || name == u"book-two.mp3")
        return copyOf("cbr.mp3") && addChapters(path);
    // Pauses of a second and more between tones, three and a half minutes.
    if (name == u"book.mp3")
        return text(readBytes(fixture(QStringLiteral("pauses.mp3"))).repeated(20));
    if (name == u"live.mp3")
        return copyOf("pauses.mp3");
    if (name == u"concert.cue")
        return text("PERFORMER \"The Band\"\r\nTITLE \"Live\"\r\nFILE \"concert.mp3\" MP3\r\n"
                    "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
                    "  TRACK 02 AUDIO\r\n    TITLE \"Encore\"\r\n    INDEX 01 03:20:00\r\n");
    if (name == u"album.cue") // "Песня" and "Вторая" in windows-1251
        return text("FILE \"album.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    TITLE \"\xcf\xe5\xf1\xed\xff\"\r\n"
                    "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"\xc2\xf2\xee\xf0\xe0\xff\"\r\n"
                    "    INDEX 01 00:01:00\r\n");
    if (name == u"live.cue")
        return text("FILE \"live.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:05:00\r\n");
    if (name == u"hidden.cue") // track 1 at 0.4 s, behind a pregap from the start
        return text("FILE \"hidden.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 00 00:00:00\r\n"
                    "    INDEX 01 00:00:30\r\n  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n");
    if (name == u"labels.txt") // two regions of an Audacity label file
        return text("0.2\t0.6\tChorus\n0.9\t1.2\tOutro\n");
    if (name == u"notes.txt") // the lengths of two songs
        return text("One 0:00.6\nTwo 0:00.6\n");
    if (name == u"tracks.txt")
        return text("0:00 Intro\n0:01 - Song\n");
    if (name == u"Music")
        return QDir(folder).mkpath(QStringLiteral("Music")) && QFile::copy(fixture(QStringLiteral("cbr.mp3")), path + QStringLiteral("/Artist - Song.mp3"));
    return false;
}

} // namespace

namespace {

// An example of the README's "Command line": the line, the files its
// folder holds before it runs, and the files it makes, as its comment says.
struct ReadmeExample
{
    const char *tag;
    QString line;
    QStringList files;
    QStringList made;
};

std::vector<ReadmeExample> readmeExampleTable()
{
    const QString split = QStringLiteral("Split - %1 - %2.mp3");
    const auto pieces = [&](const char *source, int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << split.arg(QLatin1String(source)).arg(i);
        return names;
    };
    std::vector<ReadmeExample> table;
    table.push_back({"bytes", "mp3parvane --split-bytes 1000000:5000000 song.mp3", QStringList{"song.mp3"}, QStringList{"Split - song.mp3"}});
    table.push_back({"to the sample", "mp3parvane --split-time 1:30-2:45.5 song.mp3 --output chorus.mp3", QStringList{"song.mp3"}, QStringList{"chorus.mp3"}});
    table.push_back({"at frames", "mp3parvane --split-time 44100smp-88200smp song.mp3 --whole-frames", QStringList{"song.mp3"}, QStringList{"Split - song.mp3"}});
    table.push_back({"the last 30 seconds", "mp3parvane --split-time end-30s-end song.mp3", QStringList{"song.mp3"}, QStringList{"Split - song.mp3"}});
    table.push_back({"a length", "mp3parvane --split-time 1:00+30s song.mp3", QStringList{"song.mp3"}, QStringList{"Split - song.mp3"}});
    table.push_back({"at places", "mp3parvane --split-at 3:20,7:45.5 concert.mp3", QStringList{"concert.mp3"}, pieces("concert", 3)});
    table.push_back({"every ten minutes", "mp3parvane --split-every 600s radio-show.mp3", QStringList{"radio-show.mp3"}, pieces("radio-show", 2)});
    table.push_back({"snapped", "mp3parvane --split-every 600s radio-show.mp3 --snap 5", QStringList{"radio-show.mp3"}, pieces("radio-show", 2)});
    table.push_back({"parts", "mp3parvane --split-parts 4 lecture.mp3", QStringList{"lecture.mp3"}, pieces("lecture", 4)});
    table.push_back({"cue sheet", "mp3parvane --split-cue concert.cue --output-dir tracks --name \"{n} {title}\"", QStringList{"concert.mp3", "concert.cue"}, QStringList{"tracks/1 Opening.mp3", "tracks/2 Encore.mp3"}});
    table.push_back({"cue sheet into folders", "mp3parvane --split-cue concert.cue --output-dir ~/Music --name \"{artist}/{album}/{track} {title}\"", QStringList{"concert.mp3", "concert.cue"}, QStringList{"Music/The Band/Live/01 Opening.mp3", "Music/The Band/Live/02 Encore.mp3"}});
    table.push_back({"tags", "mp3parvane --split-parts 3 talk.mp3 --tag album=Talks --tag \"title={title} ({start})\" "
                             "--tag \"track={n}/{total}\"", QStringList{"talk.mp3"}, pieces("talk", 3)});
    table.push_back({"track list", "mp3parvane --split-list tracks.txt mix.mp3 --name \"{n} {title}\"", QStringList{"tracks.txt", "mix.mp3"}, QStringList{"1 Intro.mp3", "2 Song.mp3"}});
    table.push_back({"Cyrillic sheet", "mp3parvane --split-cue album.cue --cue-encoding windows-1251", QStringList{"album.cue", "album.mp3"}, QStringList{"1 - Песня.mp3", "2 - Вторая.mp3"}});
    table.push_back({"the lead-in kept", "mp3parvane --split-cue hidden.cue --keep-lead-in", QStringList{"hidden.cue", "hidden.mp3"}, QStringList{"0 - hidden (0-2).mp3", "1 - One.mp3", "2 - Two.mp3"}});
    table.push_back({"region labels", "mp3parvane --split-list labels.txt show.mp3", QStringList{"labels.txt", "show.mp3"}, QStringList{"1 - Chorus.mp3", "2 - Outro.mp3"}});
    table.push_back({"lengths", "mp3parvane --split-list notes.txt album.mp3 --list-lengths", QStringList{"notes.txt", "album.mp3"}, QStringList{"1 - One.mp3", "2 - Two.mp3"}});
    table.push_back({"chapters", "mp3parvane --split-chapters audiobook.mp3 --name \"{n} {title}\"", QStringList{"audiobook.mp3"}, QStringList{"1 One.mp3", "2 Two.mp3"}});
    table.push_back({"chapters of each book", "mp3parvane --split-chapters --name \"{source}/{n} {title}\" *.mp3", QStringList{"book-one.mp3", "book-two.mp3"}, QStringList{"book-one/1 One.mp3", "book-one/2 Two.mp3",
                                                          "book-two/1 One.mp3", "book-two/2 Two.mp3"}});
    table.push_back({"silences, looked at", "mp3parvane --split-silence book.mp3 --min-silence 1 --min-length 60 --dry-run", QStringList{"book.mp3"}, QStringList{}});
    table.push_back({"silences into a sheet", "mp3parvane --split-silence book.mp3 --min-silence 1 --write-cue book.cue --dry-run", QStringList{"book.mp3"}, QStringList{"book.cue"}});
    table.push_back({"trimmed", "mp3parvane --split-cue live.cue --trim-silence", QStringList{"live.cue", "live.mp3"}, QStringList{"1 - One.mp3", "2 - Two.mp3"}});
    table.push_back({"length", "mp3parvane --length song.mp3", QStringList{"song.mp3"}, QStringList{}});
    table.push_back({"song list", "mp3parvane --song-list ~/Music --all --no-sep --output list.txt", QStringList{"Music"}, QStringList{"list.txt"}});
    table.push_back({"help", "mp3parvane --help", QStringList{}, QStringList{}});
    return table;
}

} // namespace

void TestBatch::readmeExamples_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("made");
    for (const ReadmeExample &example : readmeExampleTable())
        QTest::newRow(example.tag) << example.line << example.files << example.made;
}

// Each example of the README, run as a shell runs it (its quotes, its
// "*.mp3" and its "~"), in a folder of its own that holds the files it
// names: it is done (status 0), makes the files its comment says and
// nothing else, and prints no error.
void TestBatch::readmeExamples()
{
    QFETCH(QString, line);
    QFETCH(QStringList, files);
    QFETCH(QStringList, made);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : files)
        QVERIFY2(makeExampleFile(folder.path(), name), qPrintable(name));

    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(PARVANE_BINARY)).absolutePath()
                                                   + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
    QVERIFY(shell.waitForFinished(300000));
    const QByteArray errors = shell.readAllStandardError();
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QVERIFY2(shell.exitCode() == 0, errors.constData());

    // What the folder holds now: every file below it.
    QStringList after;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        after << QDir(folder.path()).relativeFilePath(it.next());
    QStringList expected = made;
    for (const QString &name : files)
        expected << (name == u"Music" ? QStringLiteral("Music/Artist - Song.mp3") : name);
    after.sort();
    expected.sort();
    QCOMPARE(after, expected);
    for (const QString &name : made)
        QVERIFY2(QFileInfo(folder.filePath(name)).size() > 0, qPrintable(name));
}

// The table above holds each example of the README, and nothing else.
void TestBatch::readmeExamplesAreTheTable()
{
    QStringList table;
    for (const ReadmeExample &example : readmeExampleTable())
        table << example.line;
    QStringList readme = readmeExampleLines();
    QVERIFY(readme.size() > 10);
    QCOMPARE(readme, table);
}

// The manual page, the help page and the completion that the build made
// hold the texts of the option table: the manual page's SYNOPSIS and
// OPTIONS and the completion's words are those the table makes and nothing
// else, the help page lists every option with its full text.
void TestBatch::optionTextsFromTheTable()
{
    const QString manual = QString::fromUtf8(readBytes(QStringLiteral(PARVANE_MAN_PAGE)));
    const qsizetype synopsis = manual.indexOf(QStringLiteral("\n.SH SYNOPSIS\n"));
    const qsizetype description = manual.indexOf(QStringLiteral("\n.SH DESCRIPTION\n"));
    QVERIFY(synopsis > 0 && description > synopsis);
    QCOMPARE(manual.mid(synopsis + 14, description + 1 - synopsis - 14), manualSynopsis());
    const qsizetype options = manual.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    const qsizetype status = manual.indexOf(QStringLiteral("\n.SH EXIT STATUS\n"));
    QVERIFY(options > 0 && status > options);
    QCOMPARE(manual.mid(options + 13, status + 1 - options - 13), manualOptions());
    QVERIFY(!manual.contains(QLatin1Char('@')));

    const QString completion = QString::fromUtf8(readBytes(QStringLiteral(PARVANE_COMPLETION)));
    static const QRegularExpression words(QStringLiteral("\n_mp3parvane_options='([^']*)'\n"));
    QCOMPARE(words.match(completion).captured(1), completionWords());

    const QString page = QString::fromUtf8(readBytes(QStringLiteral(PARVANE_HELP_PAGE)));
    QVERIFY(page.contains(helpPageOptions()));
    for (const BatchOption &option : batchOptions()) {
        // Each option has its entry, in each text, with the words the
        // table gives it.
        const QString name = QString::fromLatin1(option.name);
        QVERIFY2(page.contains(QStringLiteral("<dt id=\"%1\">").arg(name)), option.name);
        const QString escaped = QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        QVERIFY2(manual.contains(QStringLiteral("\n.BI \\-\\-%1 \"").arg(escaped))
                     || manual.contains(QStringLiteral("\n.B \\-\\-%1\n").arg(escaped)),
                 option.name);
        QVERIFY2(completion.contains(QStringLiteral(" --%1 ").arg(name)) || completion.contains(QStringLiteral(" --%1'").arg(name)),
                 option.name);
        QVERIFY(option.more == nullptr || QByteArray(option.more).count("<i>") == QByteArray(option.more).count("</i>"));
        QVERIFY(option.more == nullptr || QByteArray(option.more).count("<b>") == QByteArray(option.more).count("</b>"));
    }
}
