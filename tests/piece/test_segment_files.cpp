// SPDX-License-Identifier: GPL-3.0-or-later
// The file rules of making a segment: the output's name, and the byte copy of
// a range, checked against the source's bytes on disk.

#include "piece/SegmentFiles.h"
#include "tests/fakes/FailingSource.h"
#include "tests/fakes/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 SourceSize = 100000;

// Lowers the largest file this process may write, so that a write fails the
// way it does on a full disk, but only for this test's files. The signal the
// system sends on such a write is ignored, so the write returns an error.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Both ways a copy can go: the window's blocks of 8192 bytes, and the
// command line's fastest (the kernel's copy from file to file, or large
// blocks).
const std::pair<CopyWay, const char *> kWays[] = {{CopyWay::Blocks, "blocks"}, {CopyWay::Fastest, "fastest"}};

QTestData &wayRow(const char *way, const char *what)
{
    return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(way), QLatin1String(what))));
}

} // namespace

class TestSegmentFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void namesOfTheOutput_data();
    void namesOfTheOutput();
    void extensionRule_data();
    void extensionRule();

    void copiesExactlyTheRange_data();
    void copiesExactlyTheRange();
    void replacesALongerOutput();
    void fastCopyToEveryKindOfOutput_data();
    void fastCopyToEveryKindOfOutput();

    void anEqualFileIsNotTheSource();
    void refusesToWriteTheSource_data();
    void refusesToWriteTheSource();

    void unreadableSource_data();
    void unreadableSource();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void failedWriteLeavesNoSegment_data();
    void failedWriteLeavesNoSegment();
    void readFailingPartWay_data();
    void readFailingPartWay();
    void wholeRangeRequired_data();
    void wholeRangeRequired();
    void sourceEndsDuringAWholeCopy_data();
    void sourceEndsDuringAWholeCopy();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The different names under which the guarded source can be reached.
    QList<QPair<QByteArray, QString>> namesOfGuardedSource() const;
    void verifyGuardedSourceUntouched();

    QTemporaryDir m_dir;
    QString m_source;
    QByteArray m_sourceBytes;
    QString m_longSource; // longer than two steps of a temporary file's write-back
    QByteArray m_longSourceBytes;
    QString m_guarded; // a source that the refusal tests try to overwrite
    QByteArray m_guardedBytes;
    QDateTime m_guardedTime;
};

void TestSegmentFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());

    // A pattern without repeats, so a copy from the wrong offset or a block
    // written twice cannot match by accident.
    m_sourceBytes.resize(SourceSize);
    QRandomGenerator(20240611).fillRange(reinterpret_cast<quint32 *>(m_sourceBytes.data()), SourceSize / 4);
    m_source = path(QStringLiteral("source.mp3"));
    writeBytes(m_source, m_sourceBytes);
    m_longSourceBytes.resize((9 << 20) + 4000);
    QRandomGenerator(20240612).fillRange(reinterpret_cast<quint32 *>(m_longSourceBytes.data()),
                                         m_longSourceBytes.size() / 4);
    m_longSource = path(QStringLiteral("long.mp3"));
    writeBytes(m_longSource, m_longSourceBytes);

    // The guarded source carries a modification time in the past, so that
    // even opening it for writing and truncating nothing would show.
    m_guardedBytes = m_sourceBytes.left(30000);
    m_guarded = path(QStringLiteral("music/guarded.mp3"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("music/sub")));
    writeBytes(m_guarded, m_guardedBytes);
    m_guardedTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(m_guarded);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(m_guardedTime, QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::link(m_guarded, path(QStringLiteral("music/link.mp3"))));
    QVERIFY(QFile::link(path(QStringLiteral("music/link.mp3")), path(QStringLiteral("music/link-to-link.mp3"))));
    QCOMPARE(::symlink("../guarded.mp3", QFile::encodeName(path(QStringLiteral("music/sub/relative-link.mp3"))).constData()), 0);
    QCOMPARE(::link(QFile::encodeName(m_guarded).constData(),
                    QFile::encodeName(path(QStringLiteral("music/hard-link.mp3"))).constData()), 0);
    writeBytes(path(QStringLiteral("music/twin.mp3")), m_guardedBytes);
}

void TestSegmentFiles::namesOfTheOutput_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("defaultName");

    QTest::newRow("plain") << "/music/song.mp3" << "/music/" << "song.mp3" << "/music/Split - song.mp3";
    QTest::newRow("nested, blanks")
        << "/home/a b/My Music/Artist - Title.mp3" << "/home/a b/My Music/" << "Artist - Title.mp3"
        << "/home/a b/My Music/Split - Artist - Title.mp3";
    // A colon is an ordinary character of a Linux file name, not a drive.
    QTest::newRow("colon in name") << "/music/c:song.mp3" << "/music/" << "c:song.mp3" << "/music/Split - c:song.mp3";
    QTest::newRow("dot in folder") << "/out.old/song" << "/out.old/" << "song" << "/out.old/Split - song";
    QTest::newRow("at the root") << "/song.mp3" << "/" << "song.mp3" << "/Split - song.mp3";
    QTest::newRow("no folder") << "song.mp3" << "" << "song.mp3" << "Split - song.mp3";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/müsik/Şarkı ✓.mp3") << QString::fromUtf8("/müsik/")
                               << QString::fromUtf8("Şarkı ✓.mp3") << QString::fromUtf8("/müsik/Split - Şarkı ✓.mp3");
}

void TestSegmentFiles::namesOfTheOutput()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, defaultName);

    QCOMPARE(folderPart(source), folder);
    QCOMPARE(fileNamePart(source), fileName);
    QCOMPARE(defaultOutputName(source), defaultName);
}

void TestSegmentFiles::extensionRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("output");

    QTest::newRow("no extension") << "/out/part" << "/out/part.mp3";
    QTest::newRow("other extension") << "/out/part.wav" << "/out/part.wav.mp3";
    QTest::newRow("bare dot") << "/out/part." << "/out/part..mp3";
    QTest::newRow("mixed case") << "/out/part.Mp3" << "/out/part.Mp3";
    QTest::newRow("upper case") << "/out/part.MP3" << "/out/part.MP3";
    QTest::newRow("lower case") << "/out/part.mp3" << "/out/part.mp3";
    QTest::newRow("dot only in folder") << "/out.old/part" << "/out.old/part.mp3";
    QTest::newRow("mp3 then more") << "/out/part.mp3.bak" << "/out/part.mp3.bak.mp3";
    QTest::newRow("mp3 as prefix") << "/out/part.mp33" << "/out/part.mp33.mp3";
    QTest::newRow("colon after dot") << "/out/part.mp3:x" << "/out/part.mp3:x.mp3";
    QTest::newRow("hidden file named .mp3") << "/out/.mp3" << "/out/.mp3";
    QTest::newRow("trailing slash") << "/out/part.mp3/" << "/out/part.mp3/.mp3";
    // Only a to z change case: a fullwidth "Ｍ" is a different letter.
    QTest::newRow("non-ASCII look-alike") << QString::fromUtf8("/out/part.Ｍp3") << QString::fromUtf8("/out/part.Ｍp3.mp3");
    QTest::newRow("empty") << "" << ".mp3";
}

void TestSegmentFiles::extensionRule()
{
    QFETCH(QString, name);
    QFETCH(QString, output);
    QCOMPARE(withMp3Extension(name), output);
}

void TestSegmentFiles::copiesExactlyTheRange_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("expectedSize");
    QTest::addColumn<CopyWay>("way");

    for (const auto &[way, name] : kWays) {
        const auto row = [&](const char *what) -> QTestData & { return wayRow(name, what); };
        row("within one block") << qint64(1000) << qint64(100) << qint64(100) << way;
        row("one byte") << qint64(4242) << qint64(1) << qint64(1) << way;
        row("nothing, inside the source") << qint64(1000) << qint64(0) << qint64(0) << way;
        row("exactly one block") << qint64(1000) << qint64(8192) << qint64(8192) << way;
        row("one byte short of a block") << qint64(1) << qint64(8191) << qint64(8191) << way;
        row("one byte over a block") << qint64(1) << qint64(8193) << qint64(8193) << way;
        row("exactly five blocks") << qint64(777) << qint64(5 * 8192) << qint64(5 * 8192) << way;
        row("blocks and a tail") << qint64(0) << qint64(3 * 8192 + 17) << qint64(3 * 8192 + 17) << way;
        row("ending exactly at the end") << SourceSize - 100 << qint64(100) << qint64(100) << way;
        row("running past the end") << qint64(90000) << qint64(20000) << qint64(10000) << way;
        row("short, running past the end") << SourceSize - 10 << qint64(100) << qint64(10) << way;
        row("whole source") << qint64(0) << SourceSize << SourceSize << way;
        row("largest count") << qint64(3) << std::numeric_limits<qint64>::max() << SourceSize - 3 << way;
        row("starting at the end") << SourceSize << qint64(50) << qint64(0) << way;
        row("starting past the end") << 2 * SourceSize << qint64(10) << qint64(0) << way;
        row("negative count holds nothing") << qint64(1000) << qint64(-5) << qint64(0) << way;
    }
}

void TestSegmentFiles::copiesExactlyTheRange()
{
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(qint64, expectedSize);
    QFETCH(CopyWay, way);

    const QString output = path(QStringLiteral("range.mp3"));
    QFile::remove(output);

    const CopyResult result =
        copyRange(m_source, output, start, count, WholeRange::NotRequired, OutputFile::Existing::Replace, way);

    QCOMPARE(result.status, CopyResult::Status::Ok);
    QVERIFY(result.errorText.isEmpty());
    QCOMPARE(result.bytesWritten, expectedSize);
    QVERIFY(QFileInfo::exists(output));
    const QByteArray written = readBytes(output);
    QCOMPARE(written.size(), expectedSize);
    QVERIFY2(written == m_sourceBytes.mid(start, expectedSize), "the new file differs from the source's bytes");
    QCOMPARE(readBytes(m_source), m_sourceBytes);
}

void TestSegmentFiles::replacesALongerOutput()
{
    const QString output = path(QStringLiteral("replaced.mp3"));
    writeBytes(output, QByteArray(300000, '\xEE'));

    const CopyResult result = copyRange(m_source, output, 5000, 100);

    QCOMPARE(result.status, CopyResult::Status::Ok);
    QCOMPARE(readBytes(output), m_sourceBytes.mid(5000, 100));
}

void TestSegmentFiles::fastCopyToEveryKindOfOutput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("longRange");
    for (const bool longRange : {false, true}) {
        const char *length = longRange ? ", a range of several steps" : "";
        QTest::addRow("unnamed temporary file%s", length) << QStringLiteral("unnamed") << longRange;
        QTest::addRow("named temporary file%s", length) << QStringLiteral("named") << longRange;
    }
    // A pipe takes no more than its buffer before this test reads it.
    QTest::newRow("a pipe, written through") << QStringLiteral("pipe") << false;
}

// The fastest copy gives the same bytes whichever way the output takes: a
// new file the kernel copies into, or a pipe that only takes writes. The
// range is larger than one large block and ends in a part of one; the long
// one takes the kernel several steps (each step 4 MiB at most), each going
// on where the one before ended.
void TestSegmentFiles::fastCopyToEveryKindOfOutput()
{
    QFETCH(QString, kind);
    QFETCH(bool, longRange);
    const QString source = longRange ? m_longSource : m_source;
    const QByteArray &sourceBytes = longRange ? m_longSourceBytes : m_sourceBytes;
    const qint64 start = 1234;
    const qint64 count = longRange ? sourceBytes.size() - start - 99 : 60000;

    int ends[2] = {-1, -1};
    QString output = path(QStringLiteral("fast.mp3"));
    QFile::remove(output);
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::pipe(ends), 0);
        output = QStringLiteral("/dev/fd/%1").arg(ends[1]);
    }
    OutputFile::useNamedTemporaryFiles(kind == QLatin1String("named"));
    const CopyResult result =
        copyRange(source, output, start, count, WholeRange::Required, OutputFile::Existing::Replace, CopyWay::Fastest);
    OutputFile::useNamedTemporaryFiles(false);

    QCOMPARE(result.status, CopyResult::Status::Ok);
    QCOMPARE(result.bytesWritten, count);
    QByteArray written;
    if (ends[0] >= 0) {
        ::close(ends[1]);
        char buffer[8192];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            written.append(buffer, got);
        ::close(ends[0]);
    } else {
        written = readBytes(output);
    }
    QVERIFY2(written == sourceBytes.mid(start, count), "the new file differs from the source's bytes");
}

QList<QPair<QByteArray, QString>> TestSegmentFiles::namesOfGuardedSource() const
{
    return {
        {"same text", m_guarded},
        {"dot segment", path(QStringLiteral("music/./guarded.mp3"))},
        {"double slash", m_dir.path() + QStringLiteral("/music//guarded.mp3")},
        {"dot-dot", path(QStringLiteral("music/sub/../guarded.mp3"))},
        {"symbolic link", path(QStringLiteral("music/link.mp3"))},
        {"link to a link", path(QStringLiteral("music/link-to-link.mp3"))},
        {"relative symbolic link", path(QStringLiteral("music/sub/relative-link.mp3"))},
        {"hard link", path(QStringLiteral("music/hard-link.mp3"))},
    };
}

void TestSegmentFiles::verifyGuardedSourceUntouched()
{
    QCOMPARE(readBytes(m_guarded), m_guardedBytes);
    QCOMPARE(QFileInfo(m_guarded).lastModified().toUTC(), m_guardedTime);
}

// A file with the source's bytes is another file: it is written like any.
void TestSegmentFiles::anEqualFileIsNotTheSource()
{
    const QString twin = path(QStringLiteral("music/twin.mp3"));
    const CopyResult result = copyRange(m_guarded, twin, 1000, 100);
    QCOMPARE(result.status, CopyResult::Status::Ok);
    QCOMPARE(readBytes(twin), m_guardedBytes.mid(1000, 100));
    verifyGuardedSourceUntouched();
}

void TestSegmentFiles::refusesToWriteTheSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");

    for (const auto &[tag, name] : namesOfGuardedSource())
        QTest::newRow(tag.constData()) << m_guarded << name;
    QTest::newRow("source named by its link") << path(QStringLiteral("music/link.mp3")) << m_guarded;
}

void TestSegmentFiles::refusesToWriteTheSource()
{
    QFETCH(QString, source);
    QFETCH(QString, output);

    // A range that would empty the file and then write fewer bytes into it.
    const CopyResult result = copyRange(source, output, 1000, 100);

    QCOMPARE(result.status, CopyResult::Status::OutputIsSource);
    QCOMPARE(result.bytesWritten, qint64(0));
    verifyGuardedSourceUntouched();
    // The link is still a link: the refusal did not replace the name either.
    QCOMPARE(QFileInfo(path(QStringLiteral("music/link.mp3"))).symLinkTarget(), m_guarded);
}

void TestSegmentFiles::unreadableSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("start");

    QTest::newRow("missing") << path(QStringLiteral("no-such-source.mp3")) << qint64(0);
    QTest::newRow("a folder") << m_dir.path() << qint64(0);
    QTest::newRow("negative start") << m_source << qint64(-1);
}

void TestSegmentFiles::unreadableSource()
{
    QFETCH(QString, source);
    QFETCH(qint64, start);

    // Nothing is made when the source fails: no new file, and an existing
    // output keeps its bytes.
    const QString fresh = path(QStringLiteral("never-made.mp3"));
    const CopyResult freshResult = copyRange(source, fresh, start, 100);
    QCOMPARE(freshResult.status, CopyResult::Status::SourceUnreadable);
    QVERIFY(!freshResult.errorText.isEmpty());
    QVERIFY(!QFileInfo::exists(fresh));

    const QString kept = path(QStringLiteral("kept.mp3"));
    writeBytes(kept, "earlier segment");
    const CopyResult keptResult = copyRange(source, kept, start, 100);
    QCOMPARE(keptResult.status, CopyResult::Status::SourceUnreadable);
    QCOMPARE(readBytes(kept), QByteArray("earlier segment"));
}

void TestSegmentFiles::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("output");

    // /dev/full accepts the open and fails every write with "No space left
    // on device", as a full disk does.
    if (QFileInfo::exists(QStringLiteral("/dev/full")))
        QTest::newRow("full disk") << QStringLiteral("/dev/full");
    QTest::newRow("missing folder") << path(QStringLiteral("no-such-folder/out.mp3"));
    QTest::newRow("a folder") << path(QStringLiteral("music"));
}

void TestSegmentFiles::outputThatCannotBeWritten()
{
    QFETCH(QString, output);

    const CopyResult result = copyRange(m_source, output, 0, 50000);

    QCOMPARE(result.status, CopyResult::Status::OutputFailed);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(result.bytesWritten, qint64(0));
    QCOMPARE(readBytes(m_source), m_sourceBytes);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("no-such-folder"))));
    // A device is neither removed nor replaced by a failed copy.
    struct stat info = {};
    if (output == QLatin1String("/dev/full"))
        QVERIFY(::stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode));
}

void TestSegmentFiles::failedWriteLeavesNoSegment_data()
{
    QTest::addColumn<bool>("existedBefore");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<CopyWay>("way");

    // At 20000 bytes a write stores part of its block and returns the short
    // count; at 16384 the write at the limit fails outright.
    for (const auto &[way, name] : kWays) {
        wayRow(name, "new file, short write") << false << qint64(20000) << way;
        wayRow(name, "new file, failed write") << false << qint64(16384) << way;
        wayRow(name, "replaced file, short write") << true << qint64(20000) << way;
        wayRow(name, "replaced file, failed write") << true << qint64(16384) << way;
    }
}

void TestSegmentFiles::failedWriteLeavesNoSegment()
{
    QFETCH(bool, existedBefore);
    QFETCH(qint64, limit);
    QFETCH(CopyWay, way);

    const QString output = path(QStringLiteral("limited.mp3"));
    QFile::remove(output);
    if (existedBefore)
        writeBytes(output, "earlier segment");

    CopyResult result;
    {
        ScopedFileSizeLimit fileSizeLimit(static_cast<rlim_t>(limit));
        QVERIFY(fileSizeLimit.isActive());
        result = copyRange(m_source, output, 0, 50000, WholeRange::NotRequired, OutputFile::Existing::Replace, way);
    }

    QCOMPARE(result.status, CopyResult::Status::OutputFailed);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(result.bytesWritten, limit);
    QCOMPARE(readBytes(m_source), m_sourceBytes);
    // Nothing of the copy is left, and a file the user had is whole.
    if (existedBefore)
        QCOMPARE(readBytes(output), QByteArray("earlier segment"));
    else
        QVERIFY(!QFileInfo::exists(output));
    const QStringList left = QDir(path(QString())).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.filter(QStringLiteral("limited.mp3.")).isEmpty(), qPrintable(left.join(u' ')));
}

// A read that fails after the copy has begun is told apart from a source
// that cannot be opened: it carries the system's text, and what was written
// is not left looking like a segment.
void TestSegmentFiles::readFailingPartWay_data()
{
    QTest::addColumn<CopyWay>("way");
    for (const auto &[way, name] : kWays)
        QTest::newRow(name) << way;
}

void TestSegmentFiles::readFailingPartWay()
{
    QFETCH(CopyWay, way);
    FailingSource source;
    const auto copy = [&](const QString &output, qint64 count) {
        return copyRange(source.path(), output, source.start(), count, WholeRange::NotRequired,
                         OutputFile::Existing::Replace, way);
    };
    const QString fresh = path(QStringLiteral("read-failed.mp3"));
    const CopyResult result = copy(fresh, 4 * 8192);
    QCOMPARE(result.status, CopyResult::Status::ReadFailed);
    QCOMPARE(result.errorText, QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(result.bytesWritten, FailingSource::kReadable);
    QVERIFY(!QFileInfo::exists(fresh));

    const QString kept = path(QStringLiteral("kept-after-read-failure.mp3"));
    writeBytes(kept, "earlier segment");
    QCOMPARE(copy(kept, 4 * 8192).status, CopyResult::Status::ReadFailed);
    QCOMPARE(readBytes(kept), QByteArray("earlier segment"));

    // The readable part alone copies as it should.
    const QString good = path(QStringLiteral("readable-part.mp3"));
    QCOMPARE(copy(good, FailingSource::kReadable).status, CopyResult::Status::Ok);
    QCOMPARE(readBytes(good), source.readableBytes());
}

void TestSegmentFiles::wholeRangeRequired_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<CopyWay>("way");

    for (const auto &[way, name] : kWays) {
        wayRow(name, "inside the source") << qint64(1000) << qint64(8193) << true << way;
        wayRow(name, "ending exactly at the end") << SourceSize - 100 << qint64(100) << true << way;
        wayRow(name, "nothing, past the end") << 2 * SourceSize << qint64(0) << true << way;
        wayRow(name, "one byte past the end") << SourceSize - 100 << qint64(101) << false << way;
        wayRow(name, "running far past the end") << qint64(90000) << qint64(20000) << false << way;
        wayRow(name, "starting past the end") << 2 * SourceSize << qint64(10) << false << way;
        wayRow(name, "largest count") << qint64(3) << std::numeric_limits<qint64>::max() << false << way;
    }
}

// A copy that must be whole: a range the source holds is copied as ever;
// one it does not hold is refused before anything is made, so neither a new
// file nor a file the user had is touched.
void TestSegmentFiles::wholeRangeRequired()
{
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(bool, whole);
    QFETCH(CopyWay, way);

    const QString fresh = path(QStringLiteral("whole.mp3"));
    QFile::remove(fresh);
    const CopyResult result =
        copyRange(m_source, fresh, start, count, WholeRange::Required, OutputFile::Existing::Replace, way);
    const QString kept = path(QStringLiteral("whole-kept.mp3"));
    writeBytes(kept, "earlier segment");
    const CopyResult keptResult =
        copyRange(m_source, kept, start, count, WholeRange::Required, OutputFile::Existing::Replace, way);

    if (whole) {
        QCOMPARE(result.status, CopyResult::Status::Ok);
        QCOMPARE(readBytes(fresh), m_sourceBytes.mid(start, count));
        QCOMPARE(keptResult.status, CopyResult::Status::Ok);
        QCOMPARE(readBytes(kept), m_sourceBytes.mid(start, count));
    } else {
        QCOMPARE(result.status, CopyResult::Status::SourceEnded);
        QCOMPARE(result.bytesWritten, qint64(0));
        QVERIFY(!result.errorText.isEmpty());
        QVERIFY(!QFileInfo::exists(fresh));
        QCOMPARE(keptResult.status, CopyResult::Status::SourceEnded);
        QCOMPARE(readBytes(kept), QByteArray("earlier segment"));
    }
    QCOMPARE(readBytes(m_source), m_sourceBytes);
}

// A source that holds fewer bytes than it claimed when the copy began, as a
// file cut short meanwhile does: a copy that must be whole fails when the
// bytes run out and leaves nothing that looks like the piece. A file of the
// kernel's (sysfs) stands in: it claims a page and holds a few bytes.
void TestSegmentFiles::sourceEndsDuringAWholeCopy_data()
{
    QTest::addColumn<CopyWay>("way");
    for (const auto &[way, name] : kWays)
        QTest::newRow(name) << way;
}

void TestSegmentFiles::sourceEndsDuringAWholeCopy()
{
    QFETCH(CopyWay, way);
    const auto copy = [&](const QString &from, const QString &output, qint64 count, WholeRange whole) {
        return copyRange(from, output, 0, count, whole, OutputFile::Existing::Replace, way);
    };
    const QString source = QStringLiteral("/sys/devices/system/cpu/online");
    const QByteArray held = readBytes(source);
    if (held.isEmpty() || QFileInfo(source).size() <= held.size())
        QSKIP("no sysfs file that claims more than it holds");
    const qint64 count = held.size() + 10;

    // As ever, a copy that need not be whole stops at the end of the source.
    const QString partial = path(QStringLiteral("partial.mp3"));
    QCOMPARE(copy(source, partial, count, WholeRange::NotRequired).status, CopyResult::Status::Ok);
    QCOMPARE(readBytes(partial), held);

    const QString fresh = path(QStringLiteral("ended.mp3"));
    const CopyResult result = copy(source, fresh, count, WholeRange::Required);
    QCOMPARE(result.status, CopyResult::Status::SourceEnded);
    QCOMPARE(result.bytesWritten, held.size());
    QVERIFY(!QFileInfo::exists(fresh));

    const QString kept = path(QStringLiteral("ended-kept.mp3"));
    writeBytes(kept, "earlier segment");
    QCOMPARE(copy(source, kept, count, WholeRange::Required).status, CopyResult::Status::SourceEnded);
    QCOMPARE(readBytes(kept), QByteArray("earlier segment"));
}

QTEST_GUILESS_MAIN(TestSegmentFiles)
#include "test_segment_files.moc"
