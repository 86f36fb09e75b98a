// SPDX-License-Identifier: GPL-3.0-or-later
// What libmpg123 reads a source through: the file less the stretches the
// scan skipped, in large buffered reads or read as asked, with seeks; and a
// read that fails, on a failing disk or held up by the player's hook, given
// to the decoder as a failure and remembered, so that it is not taken for
// the end of the recording.

#include "mpeg/MpegDecoder.h"
#include "tests/fakes/FailingSource.h"
#include "tests/fakes/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes with no period that lines up with a buffer's size.
QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

// start, length, start, length, ... as the scan lists skipped stretches.
std::vector<ByteRange> rangesOf(const QList<qint64> &startsAndLengths)
{
    std::vector<ByteRange> ranges;
    for (qsizetype i = 0; i + 1 < startsAndLengths.size(); i += 2)
        ranges.push_back({startsAndLengths[i], startsAndLengths[i + 1]});
    return ranges;
}

// The file less the skipped stretches, worked out here.
QByteArray kept(const QByteArray &file, const std::vector<ByteRange> &skipped)
{
    QByteArray stream;
    qint64 at = 0;
    for (const ByteRange &range : skipped) {
        stream += file.mid(at, range.start - at);
        at = range.start + range.length;
    }
    return stream + file.mid(at);
}

QByteArray readUpTo(MpegReader &reader, qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    const qint64 got = reader.read(bytes.data(), n);
    return got < 0 ? QByteArray("<failed>") : bytes.left(got);
}

class FileDescriptorCloser
{
public:
    explicit FileDescriptorCloser(int fd) : m_fd(fd) {}
    ~FileDescriptorCloser() { ::close(m_fd); }
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

class TestMpegReader : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFileLessSkipped_data();
    void readsTheFileLessSkipped();
    void failedReadIsKept_data();
    void failedReadIsKept();

private:
    QTemporaryDir m_dir;
};

void TestMpegReader::readsTheFileLessSkipped_data()
{
    QTest::addColumn<bool>("buffered");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QList<qint64>>("skipped");
    QTest::addColumn<qint64>("requestSize");

    const qint64 large = 2 * kReadChunk + 12345;
    const QList<qint64> stretches = {1000, 500, kReadChunk - 3, 10, large - 100, 100};
    for (const bool buffered : {true, false}) {
        const char *reads = buffered ? "buffered" : "direct";
        QTest::addRow("%s: nothing skipped, small reads", reads) << buffered << large << QList<qint64>{} << qint64(7);
        QTest::addRow("%s: stretches skipped, one at the end", reads) << buffered << large << stretches << qint64(4096);
        QTest::addRow("%s: reads larger than a buffer", reads)
            << buffered << large << stretches << qint64(kReadChunk + 77);
        QTest::addRow("%s: a file smaller than a buffer", reads)
            << buffered << qint64(5000) << QList<qint64>{0, 10, 2000, 1} << qint64(333);
    }
}

void TestMpegReader::readsTheFileLessSkipped()
{
    QFETCH(bool, buffered);
    QFETCH(qint64, fileSize);
    QFETCH(QList<qint64>, skipped);
    QFETCH(qint64, requestSize);

    const QString path = m_dir.filePath(QStringLiteral("source.bin"));
    const QByteArray file = patternBytes(fileSize);
    writeBytes(path, file);
    const FileDescriptorCloser fd(::open(QFile::encodeName(path).constData(), O_RDONLY));
    QVERIFY(fd.get() >= 0);
    const std::vector<ByteRange> ranges = rangesOf(skipped);
    const QByteArray expected = kept(file, ranges);
    int fileReads = 0;
    MpegReader reader(MpegStream(fd.get(), fileSize, ranges),
                      buffered ? MpegReader::Reads::Buffered : MpegReader::Reads::Direct, [&fileReads] {
                          ++fileReads;
                          return true;
                      });
    QCOMPARE(reader.stream().size(), qint64(expected.size()));

    // From the start to the end, in reads of one size (and not on for ever
    // when the end is not seen).
    QByteArray whole;
    for (QByteArray piece; whole.size() <= expected.size() && !(piece = readUpTo(reader, requestSize)).isEmpty();) {
        QVERIFY(piece != "<failed>");
        whole += piece;
    }
    QCOMPARE(whole.size(), expected.size());
    QVERIFY(whole == expected);
    QCOMPARE(reader.position(), qint64(expected.size()));

    // Seeks anywhere, back within what a buffer holds and past the end.
    const qint64 size = expected.size();
    for (const qint64 target : {qint64(0), qint64(10), size / 2, size / 2 - 50, size - 10, size, size + 5}) {
        QCOMPARE(reader.seek(target, SEEK_SET), target);
        QCOMPARE(reader.position(), target);
        QCOMPARE(readUpTo(reader, 100), expected.mid(target, 100));
    }
    // A step back within the buffer reads nothing again.
    QCOMPARE(reader.seek(size / 2, SEEK_SET), size / 2);
    QCOMPARE(readUpTo(reader, 100), expected.mid(size / 2, 100));
    const int readsBefore = fileReads;
    QCOMPARE(reader.seek(-50, SEEK_CUR), size / 2 + 50);
    QCOMPARE(readUpTo(reader, 10), expected.mid(size / 2 + 50, 10));
    QCOMPARE(fileReads - readsBefore, buffered ? 0 : 1);

    QCOMPARE(reader.seek(size / 3, SEEK_SET), size / 3);
    QCOMPARE(readUpTo(reader, 60), expected.mid(size / 3, 60));
    QCOMPARE(reader.seek(-30, SEEK_CUR), size / 3 + 30);
    QCOMPARE(readUpTo(reader, 60), expected.mid(size / 3 + 30, 60));
    QCOMPARE(reader.seek(-20, SEEK_END), size - 20);
    QCOMPARE(readUpTo(reader, 100), expected.right(20));
    // A place before the start is refused, and the reader stays.
    QCOMPARE(reader.seek(-5, SEEK_SET), qint64(-1));
    QCOMPARE(reader.position(), size);
    reader.rewind();
    QCOMPARE(reader.position(), qint64(0));
    QCOMPARE(readUpTo(reader, 40), expected.left(40));
    QCOMPARE(reader.readError(), 0);
}

void TestMpegReader::failedReadIsKept_data()
{
    QTest::addColumn<bool>("buffered");
    QTest::addColumn<bool>("failingDisk"); // else the hook refuses the third read
    QTest::addColumn<qint64>("readable");  // what the reader gives before the failure

    QTest::newRow("buffered: a failing disk") << true << true << FailingSource::kReadable;
    QTest::newRow("direct: a failing disk") << false << true << FailingSource::kReadable;
    // Two reads of the file: two buffers' worth, or two of the decoder's reads.
    QTest::newRow("buffered: held up by the hook") << true << false << 2 * kReadChunk;
    QTest::newRow("direct: held up by the hook") << false << false << qint64(2 * 5000);
}

void TestMpegReader::failedReadIsKept()
{
    QFETCH(bool, buffered);
    QFETCH(bool, failingDisk);
    QFETCH(qint64, readable);

    FailingSource failing;
    const QString path = failingDisk ? failing.path() : m_dir.filePath(QStringLiteral("held-up.bin"));
    const QByteArray file = failingDisk ? failing.readableBytes() : patternBytes(3 * kReadChunk);
    if (!failingDisk)
        writeBytes(path, file);
    const FileDescriptorCloser fd(::open(QFile::encodeName(path).constData(), O_RDONLY));
    QVERIFY(fd.get() >= 0);
    // The failing source's bytes lie at an offset of its file: the stream
    // starts there, as it would behind a skipped stretch.
    const std::vector<ByteRange> skipped =
        failingDisk ? std::vector<ByteRange>{{0, failing.start()}} : std::vector<ByteRange>{};
    const qint64 fileSize = failingDisk ? failing.start() + 2 * FailingSource::kReadable : file.size();
    int reads = 0;
    const MpegReader::ReadHook hook = [&reads, failingDisk] { return failingDisk || ++reads <= 2; };
    MpegReader reader(MpegStream(fd.get(), fileSize, skipped),
                      buffered ? MpegReader::Reads::Buffered : MpegReader::Reads::Direct, hook);

    QByteArray got;
    qint64 last = 0;
    errno = 0; // what an earlier failure left is not this one
    QByteArray buffer(5000, Qt::Uninitialized);
    while ((last = reader.read(buffer.data(), buffer.size())) > 0)
        got += buffer.left(last);
    // What could be read, then a failure rather than an end.
    QCOMPARE(last, qint64(-1));
    QCOMPARE(got.size(), readable);
    QVERIFY(got == file.left(readable));
    QCOMPARE(reader.readError(), EIO);
    QCOMPARE(reader.position(), readable);
}

QTEST_GUILESS_MAIN(TestMpegReader)
#include "test_mpeg_reader.moc"
