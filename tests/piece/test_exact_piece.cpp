// SPDX-License-Identifier: GPL-3.0-or-later
// Sample-exact pieces without a window: each piece is written, decoded by
// libmpg123 with gapless decoding on, and held sample for sample to the
// source's decode between FROM and TO; its Info frame is read back byte by
// byte and held to the piece's own frames and bytes.

#include "piece/ExactPiece.h"
#include "mpeg/InfoFrame.h"
#include "piece/PieceFile.h"
#include "piece/PieceTags.h"
#include "piece/TrackTime.h"
#include "mpeg/MpegScan.h"
#include "tests/fakes/GaplessDecode.h"
#include "tests/fakes/TestFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/commentsframe.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/") + name;
}

quint32 bigEndian32(const QByteArray &bytes, qint64 at)
{
    return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16)
        | (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
}

// CRC-16 bit by bit, as the LAME tag's reader checks it.
quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

// The size of an ID3v2 tag at the start of the bytes (0 when none).
qint64 id3v2Size(const QByteArray &bytes)
{
    if (!bytes.startsWith("ID3"))
        return 0;
    return 10 + ((qint64(uchar(bytes[6])) << 21) | (qint64(uchar(bytes[7])) << 14) | (qint64(uchar(bytes[8])) << 7)
                 | qint64(uchar(bytes[9])));
}

// A place in the source: a sample count, or a sample count from the end.
struct Place
{
    qint64 samples = 0;
    bool fromEnd = false;
    qint64 in(qint64 length) const { return fromEnd ? length - samples : samples; }
};

Place at(qint64 samples)
{
    return {samples, false};
}

Place beforeEnd(qint64 samples)
{
    return {samples, true};
}

// The piece written as the command line writes it: the tags, the Info
// frame, the frames.
CopyResult writeExactPiece(const QString &source, const ExactPiece &piece, const QString &output, bool tags)
{
    PieceLayout layout;
    if (tags) {
        const PieceTags found = pieceTags(source);
        layout.front = found.id3v2;
        if (piece.toTheEnd)
            layout.back = found.id3v1;
    }
    layout.infoFrame = piece.infoFrame;
    layout.leadIn = piece.leadIn;
    layout.audio = piece.audio;
    return writePiece(source, output, layout);
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestExactPiece : public QObject
{
    Q_OBJECT

    // Pieces the table made in one pass.
    int onePass = 0;

private slots:
    void trackTimes_data();
    void trackTimes();
    void crcs();

    void samples_data();
    void samples();
    void madeInOnePass();
    void movedStart_data();
    void movedStart();
    void refused_data();
    void refused();
    void beforeAFormatChange();
    void paddingLongerThanAFrame();
    void lameTagOfAPiece_data();
    void lameTagOfAPiece();
    void tags();
    void tagsOfManyPieces_data();
    void tagsOfManyPieces();
};

void TestExactPiece::trackTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value"); // microseconds, or samples; -1: not a place
    QTest::addColumn<bool>("samples");

    QTest::newRow("milliseconds") << "90500" << qint64(90500000) << false;
    QTest::newRow("minutes and seconds") << "1:30.5" << qint64(90500000) << false;
    QTest::newRow("hours") << "1:02:03.250" << qint64(3723250000) << false;
    QTest::newRow("milliseconds with ms") << "500ms" << qint64(500000) << false;
    QTest::newRow("seconds") << "30s" << qint64(30000000) << false;
    QTest::newRow("seconds with a fraction") << "2.5s" << qint64(2500000) << false;
    QTest::newRow("seconds with three decimals") << "0.001s" << qint64(1000) << false;
    // A unit takes a fraction of any length, as ffmpeg reads it; what lies
    // below a microsecond is dropped.
    QTest::newRow("seconds with four decimals") << "1.0005s" << qint64(1000500) << false;
    QTest::newRow("seconds with nine decimals") << "0.123456789s" << qint64(123456) << false;
    QTest::newRow("microseconds") << "1500us" << qint64(1500) << false;
    QTest::newRow("microseconds with a fraction") << "2.7us" << qint64(2) << false;
    QTest::newRow("a clock with seven decimals") << "1:30.1234567" << qint64(90123456) << false;
    QTest::newRow("most milliseconds") << "999999999999ms" << qint64(999999999999000) << false;
    QTest::newRow("too many milliseconds") << "1000000000000ms" << qint64(-1) << false;
    QTest::newRow("most microseconds") << "999999999999999us" << qint64(999999999999999) << false;
    // A bare number is whole milliseconds: ffmpeg's seconds are written
    // with "s".
    QTest::newRow("a bare number with a fraction") << "90.5" << qint64(-1) << false;
    QTest::newRow("a unit with a bare dot") << "1.s" << qint64(-1) << false;
    QTest::newRow("capital US") << "100US" << qint64(-1) << false;
    QTest::newRow("most seconds") << "999999999s" << qint64(999999999000000) << false;
    QTest::newRow("too many seconds") << "1000000000s" << qint64(-1) << false;
    QTest::newRow("samples") << "44100smp" << qint64(44100) << true;
    QTest::newRow("no samples") << "0smp" << qint64(0) << true;
    QTest::newRow("samples with a fraction") << "1.5smp" << qint64(-1) << false;
    QTest::newRow("milliseconds with a fraction") << "1.5ms" << qint64(1500) << false;
    QTest::newRow("a bare s") << "s" << qint64(-1) << false;
    QTest::newRow("a bare smp") << "smp" << qint64(-1) << false;
    QTest::newRow("seconds with a colon") << "1:00s" << qint64(-1) << false;
    QTest::newRow("samples with a colon") << "1:00smp" << qint64(-1) << false;
    QTest::newRow("too many digits") << "1234567890123456smp" << qint64(-1) << false;
    QTest::newRow("capital S") << "100S" << qint64(-1) << false;
    QTest::newRow("capital SMP") << "100SMP" << qint64(-1) << false;
    QTest::newRow("a blank before the unit") << "100 s" << qint64(-1) << false;
}

void TestExactPiece::trackTimes()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(bool, samples);

    const std::optional<TrackTime> time = parseTrackTime(text);
    QCOMPARE(time.has_value(), value >= 0);
    if (!time)
        return;
    QCOMPARE(time->value, value);
    QCOMPARE(time->unit == TrackTime::Unit::Samples, samples);
}

// The LAME tag's CRC, however long the bytes (folded or by tables) and from
// whatever value it goes on, is the CRC worked out bit by bit.
void TestExactPiece::crcs()
{
    QRandomGenerator random(19);
    QByteArray bytes(1 << 20, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    for (qint64 size : {0, 1, 15, 16, 17, 63, 64, 127, 128, 129, 191, 200, 1000, 4096, 65537, 1 << 20}) {
        for (int start : {0, 1, 3}) {
            const QByteArray part = bytes.mid(start, size - start > 0 ? size - start : 0);
            const quint16 before = quint16(random.bounded(65536));
            quint16 expected = before;
            for (char c : part) {
                expected ^= uchar(c);
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 1) ? quint16((expected >> 1) ^ 0xa001) : quint16(expected >> 1);
            }
            QCOMPARE(lameCrc16(reinterpret_cast<const uchar *>(part.constData()), part.size(), before), expected);
        }
    }
}

void TestExactPiece::samples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Place>("from");
    QTest::addColumn<Place>("to");

    struct Source
    {
        const char *file;
        qint64 samplesPerFrame;
        qint64 frames; // whole frames in what a gapless decoder plays
    };
    const Source sources[] = {
        {"cbr.mp3", 1152, 57},         // CBR with an Info frame and LAME tag
        {"vbr_xing.mp3", 1152, 45},    // VBR with a Xing frame and LAME tag
        {"vbr_mono.mp3", 1152, 45},    // mono VBR, LAME tag
        {"vbr24k.mp3", 576, 50},       // MPEG 2, VBR, LAME tag
        {"cbr24k.mp3", 576, 62},       // MPEG 2, CBR, LAME tag
        {"vbr22k_mono.mp3", 576, 45},  // MPEG 2 mono, VBR, LAME tag
        {"cbr_noinfo.mp3", 1152, 59},  // no header at all
        {"vbr_noxing.mp3", 1152, 47},  // VBR, no header
        {"mono8k.mp3", 576, 21},       // MPEG 2.5, mono, no header
        {"cbr32k48.mp3", 1152, 51},    // MPEG 1 at 32 kbit/s: frames borrow from four back
        {"id3v2_large.mp3", 1152, 57}, // a 64 KB ID3v2 tag in front
        {"tagged.mp3", 1152, 45},      // a picture in the tag, ID3v1 at the end
        {"ape_id3v1.mp3", 1152, 59},   // APE and ID3v1 tags at the end
        {"truncated.mp3", 1152, 28},   // cut short in the middle of a frame
        {"vbr_crc.mp3", 1152, 45},     // VBR, a CRC behind every frame's header
    };
    for (const Source &s : sources) {
        const qint64 spf = s.samplesPerFrame;
        const qint64 quarter = s.frames / 4 * spf;
        const qint64 half = s.frames / 2 * spf;
        QTest::addRow("%s: from the start", s.file) << s.file << at(0) << at(quarter + 100);
        QTest::addRow("%s: to the end", s.file) << s.file << at(quarter + 7) << beforeEnd(0);
        QTest::addRow("%s: mid-frame at both ends", s.file) << s.file << at(quarter + spf / 2 + 1)
                                                            << at(3 * quarter + 17);
        QTest::addRow("%s: one sample", s.file) << s.file << at(half + 333) << at(half + 334);
        QTest::addRow("%s: the whole file", s.file) << s.file << at(0) << beforeEnd(0);
        QTest::addRow("%s: the first frame", s.file) << s.file << at(0) << at(spf);
        QTest::addRow("%s: the last frame", s.file) << s.file << beforeEnd(spf) << beforeEnd(0);
        QTest::addRow("%s: the last sample", s.file) << s.file << beforeEnd(1) << beforeEnd(0);
        QTest::addRow("%s: a frame's first sample", s.file) << s.file << at(half) << at(half + 3 * spf);
        QTest::addRow("%s: a frame's last sample", s.file) << s.file << at(half - 1) << at(half + 3 * spf - 1);
        QTest::addRow("%s: within the decoder's delay", s.file) << s.file << at(300) << at(5 * spf);
        // A start in each of a run of frames: frames that borrow a little
        // and a lot, their bytes carried in one frame or in two.
        for (qint64 frame = 2; (frame + 8) * spf <= s.frames * spf; ++frame)
            QTest::addRow("%s: from frame %lld", s.file, frame) << s.file << at(frame * spf + 77)
                                                               << at((frame + 7) * spf);
    }
}

void TestExactPiece::samples()
{
    QFETCH(QString, file);
    QFETCH(Place, from);
    QFETCH(Place, to);

    // libmpg123 rounds the sums of its synthesis filter by where its ring of
    // sixteen slots stands, and how depends on the filter. With its AVX
    // filter (the one it picks on a processor that has AVX) the piece
    // decodes to exactly the source's samples, but in MPEG 2 mono, where
    // the frames that settle the decoder cannot always line the ring up;
    // there, and with the other filters, a few samples may differ by one
    // step of rounding, in the same places.
    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;
    const QString source = fixture(file);
    const GaplessDecode whole = decodeGapless(source, decoder);
    QVERIFY(whole.opened && !whole.formatChanged);
    const qint64 first = from.in(whole.length());
    const qint64 end = to.in(whole.length());
    QVERIFY(first >= 0 && end > first && end <= whole.length());

    const MpegFile opened = openMpegFile(source);
    const MpegScan scan = scanMpegFile(opened, FrameIndex::EveryFrame);
    const ExactPiece piece = planExactPiece(opened, scan, TrackTime{first, TrackTime::Unit::Samples},
                                            TrackTime{end, TrackTime::Unit::Samples});
    QVERIFY2(piece.problem.isEmpty(), qPrintable(piece.problem));
    QVERIFY2(piece.note.isEmpty(), qPrintable(piece.note));
    QCOMPARE(piece.from, first);
    QCOMPARE(piece.to, end);

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("piece.mp3"));
    const CopyResult written = writeExactPiece(source, piece, output, true);
    QCOMPARE(written.status, CopyResult::Status::Ok);
    const QByteArray bytes = readBytes(output);
    QCOMPARE(written.bytesWritten, qint64(bytes.size()));

    // Made in one pass over the frames (the walk stopped a few frames past
    // FROM, or wherever it must go on), the piece is the same to the byte.
    for (qint64 framesWalkedAhead : {2, 8, 32}) {
        const QString streamed = dir.filePath(QStringLiteral("streamed.mp3"));
        const PieceTags tags = pieceTags(source);
        const ExactCut cut = cutExactPiece(source, streamed, TrackTime{first, TrackTime::Unit::Samples},
                                           TrackTime{end, TrackTime::Unit::Samples}, tags.id3v2, tags.id3v1,
                                           framesWalkedAhead);
        QVERIFY2(cut.piece.problem.isEmpty(), qPrintable(cut.piece.problem));
        QCOMPARE(cut.result.status, CopyResult::Status::Ok);
        QVERIFY2(readBytes(streamed) == bytes, qPrintable(QStringLiteral("%1 frames walked ahead, in one pass: %2")
                                                              .arg(framesWalkedAhead)
                                                              .arg(cut.inOnePass)));
        QCOMPARE(cut.piece.from, piece.from);
        QCOMPARE(cut.piece.to, piece.to);
        QCOMPARE(cut.piece.toTheEnd, piece.toTheEnd);
        onePass += cut.inOnePass;
    }

    // What a gapless decoder plays of the piece is the source's decode
    // between FROM and TO.
    const GaplessDecode decoded = decodeGapless(output, decoder);
    QVERIFY(decoded.opened && !decoded.formatChanged);
    QCOMPARE(decoded.rate, whole.rate);
    QCOMPARE(decoded.channels, whole.channels);
    QCOMPARE(decoded.length(), end - first);
    const std::vector<qint16> expected = whole.span(first, end);
    const bool mpeg2Mono = whole.channels == 1 && whole.rate <= 24000;
    if (decoder && !mpeg2Mono) {
        if (decoded.samples != expected) {
            qint64 i = 0;
            while (decoded.samples[size_t(i)] == expected[size_t(i)])
                ++i;
            QFAIL(qPrintable(QStringLiteral("the first difference is at sample %1 of the piece").arg(i / whole.channels)));
        }
    } else {
        qint64 differ = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(qAbs(int(decoded.samples[i]) - int(expected[i])) <= 1,
                     qPrintable(QStringLiteral("sample %1 differs by more than rounding").arg(i / whole.channels)));
            differ += decoded.samples[i] != expected[i];
        }
        QVERIFY2(differ * 100 <= qint64(expected.size()), qPrintable(QStringLiteral("%1 samples differ").arg(differ)));
    }

    // The Info frame: right behind the ID3v2 tag, counting the frames a
    // decoder finds behind it and the bytes up to the ID3v1 tag; a LAME
    // tag with both CRCs right.
    const qint64 tag = id3v2Size(bytes);
    const quint32 header = bigEndian32(bytes, tag);
    const bool mpeg1 = ((header >> 19) & 3) == 3;
    const bool mono = ((header >> 6) & 3) == 3;
    const qint64 xing = tag + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const QByteArray name = bytes.mid(xing, 4);
    QVERIFY2(name == "Xing" || name == "Info", name.constData());
    QCOMPARE(bigEndian32(bytes, xing + 4), quint32(0x0f));
    const qint64 back = bytes.size() >= 128 && bytes.mid(bytes.size() - 128, 3) == "TAG" ? 128 : 0;
    const qint64 audioBytes = bytes.size() - tag - back;
    QCOMPARE(qint64(bigEndian32(bytes, xing + 8)), countFrames(output));
    QCOMPARE(qint64(bigEndian32(bytes, xing + 12)), audioBytes);
    const qint64 lame = xing + 120;
    QCOMPARE(qint64(bigEndian32(bytes, lame + 28)), audioBytes);
    const qint64 infoSize = [&] {
        // The second frame starts where the Info frame ends: its size from
        // the bitrate, at 144000 (MPEG 1) or 72000 (MPEG 2) bytes per
        // kbit/s and Hz.
        static const int rates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static const int rates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        const int kbps = (mpeg1 ? rates1 : rates2)[(header >> 12) & 15];
        return qint64((mpeg1 ? 144000 : 72000) * kbps / whole.rate);
    }();
    // The seek table: at each whole percent of the frames, where that frame
    // starts, in 256ths of the bytes from the Info frame on, against a walk
    // over the piece's frames by their headers.
    std::vector<qint64> frameStarts;
    for (qint64 at = tag + infoSize; at + 4 <= tag + audioBytes;) {
        const quint32 h = bigEndian32(bytes, at);
        QVERIFY2((h >> 21) == 0x7ff, qPrintable(QStringLiteral("no frame at byte %1").arg(at)));
        static const int rates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static const int rates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        const bool v1 = ((h >> 19) & 3) == 3;
        const int kbps = (v1 ? rates1 : rates2)[(h >> 12) & 15];
        frameStarts.push_back(at - tag);
        at += (v1 ? 144000 : 72000) * kbps / whole.rate + ((h >> 9) & 1);
    }
    QCOMPARE(qint64(frameStarts.size()), qint64(bigEndian32(bytes, xing + 8)));
    for (int i = 0; i < 100; ++i) {
        const qint64 start = frameStarts[size_t(qint64(i) * qint64(frameStarts.size()) / 100)];
        QVERIFY2(uchar(bytes[xing + 16 + i]) == qMin<qint64>(255, start * 256 / audioBytes),
                 qPrintable(QStringLiteral("seek table byte %1 is %2 for the frame at byte %3 of %4")
                                .arg(i)
                                .arg(uchar(bytes[xing + 16 + i]))
                                .arg(start)
                                .arg(audioBytes)));
    }

    const quint16 musicCrc = crc16(bytes.mid(tag + infoSize, audioBytes - infoSize));
    QCOMPARE(quint16((uchar(bytes[lame + 32]) << 8) | uchar(bytes[lame + 33])), musicCrc);
    QCOMPARE(quint16((uchar(bytes[lame + 34]) << 8) | uchar(bytes[lame + 35])), crc16(bytes.mid(tag, lame + 34 - tag)));
}

// The table above made most of its pieces in one pass, and these pieces
// (CBR, VBR, MPEG 2, mono, no header) in one pass each.
void TestExactPiece::madeInOnePass()
{
    QVERIFY2(onePass > 300, qPrintable(QString::number(onePass)));
    QTemporaryDir dir;
    for (const char *name : {"cbr.mp3", "vbr_xing.mp3", "vbr24k.mp3", "mono8k.mp3", "cbr_noinfo.mp3", "tagged.mp3"}) {
        const QString source = fixture(QLatin1String(name));
        const ExactCut cut = cutExactPiece(source, dir.filePath(QStringLiteral("piece.mp3")),
                                           TrackTime{3000, TrackTime::Unit::Samples},
                                           TrackTime{1000000, TrackTime::Unit::Samples}, QByteArray(), QByteArray(), 4);
        QVERIFY2(cut.inOnePass && cut.result.status == CopyResult::Status::Ok && cut.piece.toTheEnd, name);
    }
}

void TestExactPiece::movedStart_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("start");

    // headless.mp3 was cut from another file: its first frame borrows 468
    // bytes it does not hold, so a decoder plays it as the source's first
    // frames decode only from the first frame on, and the delay can say no
    // fewer than the decoder's 529 samples.
    QTest::newRow("within the decoder's delay") << qint64(100) << qint64(529);
    QTest::newRow("at the delay") << qint64(529) << qint64(529);
    QTest::newRow("deep in the second frame") << qint64(2000) << qint64(2000);
}

// A start that cannot be made exact moves to the nearest sample that can,
// and the note says so; the piece is exact from there.
void TestExactPiece::movedStart()
{
    QFETCH(qint64, from);
    QFETCH(qint64, start);

    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;
    const QString source = fixture(QStringLiteral("headless.mp3"));
    const GaplessDecode whole = decodeGapless(source, decoder);
    const MpegFile opened = openMpegFile(source);
    const MpegScan scan = scanMpegFile(opened, FrameIndex::EveryFrame);
    const qint64 end = 30000;
    const ExactPiece piece = planExactPiece(opened, scan, TrackTime{from, TrackTime::Unit::Samples},
                                            TrackTime{end, TrackTime::Unit::Samples});
    QVERIFY2(piece.problem.isEmpty(), qPrintable(piece.problem));
    QCOMPARE(piece.from, start);
    QCOMPARE(piece.note.isEmpty(), from == start);
    if (from != start)
        QVERIFY2(piece.note.contains(QStringLiteral("starts at sample %1 instead of %2").arg(start).arg(from)),
                 qPrintable(piece.note));

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("piece.mp3"));
    QCOMPARE(writeExactPiece(source, piece, output, false).status, CopyResult::Status::Ok);
    const GaplessDecode decoded = decodeGapless(output, decoder);
    QCOMPARE(decoded.length(), end - start);
    QVERIFY(decoded.samples == whole.span(start, end));
}

void TestExactPiece::refused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("message");

    // rate_change.mp3: cbr.mp3 (66150 samples as a gapless decoder plays
    // it) and then a 22.05 kHz mono stream.
    QTest::newRow("across a format change") << "rate_change.mp3" << qint64(60000) << qint64(70000)
                                            << "changes format partway, at 1516 ms (44100 Hz stereo, then 22050 Hz mono)";
    QTest::newRow("up to a format change") << "rate_change.mp3" << qint64(1000) << qint64(66150)
                                           << "changes format partway";
    QTest::newRow("after a format change") << "rate_change.mp3" << qint64(67000) << qint64(68000)
                                           << "changes format partway";
    QTest::newRow("from at the end") << "cbr.mp3" << qint64(66150) << qint64(70000) << "at or past the end";
    QTest::newRow("no audio") << "random.mp3" << qint64(0) << qint64(10) << "holds no MPEG audio";
}

void TestExactPiece::refused()
{
    QFETCH(QString, file);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, message);

    const QString source = fixture(file);
    const MpegFile opened = openMpegFile(source);
    const MpegScan scan = scanMpegFile(opened, FrameIndex::EveryFrame);
    const ExactPiece piece = planExactPiece(opened, scan, TrackTime{from, TrackTime::Unit::Samples},
                                            TrackTime{to, TrackTime::Unit::Samples});
    QVERIFY2(piece.problem.contains(message), qPrintable(piece.problem));
}

// In a stream joined from two of different formats, a piece of the first
// is exact, made the whole way or in one pass.
void TestExactPiece::beforeAFormatChange()
{
    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;
    const QString source = fixture(QStringLiteral("rate_change.mp3"));
    const GaplessDecode whole = decodeGapless(source, decoder);
    QVERIFY(whole.formatChanged);
    QTemporaryDir dir;
    for (qint64 framesWalkedAhead : {4, 32}) {
        const QString output = dir.filePath(QStringLiteral("piece.mp3"));
        const ExactCut cut = cutExactPiece(source, output, TrackTime{1000, TrackTime::Unit::Samples},
                                           TrackTime{30000, TrackTime::Unit::Samples}, QByteArray(), QByteArray(),
                                           framesWalkedAhead);
        QVERIFY2(cut.piece.problem.isEmpty(), qPrintable(cut.piece.problem));
        QVERIFY(cut.inOnePass);
        const GaplessDecode decoded = decodeGapless(output, decoder);
        QVERIFY(decoded.samples == std::vector<qint16>(whole.samples.begin() + 1000 * 2, whole.samples.begin() + 30000 * 2));

        // Across the change: the copy meets frames of the other format, and
        // the piece is refused the whole way, with nothing left behind.
        for (qint64 to : {70000, 9999999}) {
            const QString across = dir.filePath(QStringLiteral("across.mp3"));
            const ExactCut refused = cutExactPiece(source, across, TrackTime{1000, TrackTime::Unit::Samples},
                                                   TrackTime{to, TrackTime::Unit::Samples}, QByteArray(),
                                                   QByteArray(), framesWalkedAhead);
            QVERIFY2(refused.piece.problem.contains(QStringLiteral("changes format partway")),
                     qPrintable(refused.piece.problem));
            QVERIFY(!QFileInfo::exists(across));
        }
    }
}

// A LAME tag whose padding covers more than the last frame: a piece to the
// end leaves that frame out, made the whole way or in one pass (which copies
// it and then cuts it off again).
void TestExactPiece::paddingLongerThanAFrame()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("padded.mp3"));
    QByteArray bytes = readBytes(fixture(QStringLiteral("cbr.mp3")));
    // cbr.mp3's LAME tag starts at byte 156: delay 576, padding 1242 made
    // 2000; the tag's CRC over the 190 bytes before it made anew.
    const int padding = 2000;
    bytes[156 + 22] = char((bytes[156 + 22] & 0xf0) | (padding >> 8));
    bytes[156 + 23] = char(padding & 0xff);
    const quint16 crc = crc16(bytes.left(190));
    bytes[190] = char(crc >> 8);
    bytes[191] = char(crc & 0xff);
    writeBytes(source, bytes);

    const char *decoder = decoderSupported("AVX") ? "AVX" : nullptr;
    const GaplessDecode whole = decodeGapless(source, decoder);
    QCOMPARE(whole.length(), 59 * 1152 - 576 - kDecoderDelay - (padding - kDecoderDelay));
    // The last frame is padding alone and left out, but the piece plays
    // to the end: the ID3v1 tag goes behind it.
    const QByteArray id3v1 = QByteArray("TAG").append(125, 'x');
    QByteArray made;
    for (qint64 framesWalkedAhead : {4, 1000}) {
        const QString output = dir.filePath(QStringLiteral("piece.mp3"));
        const ExactCut cut = cutExactPiece(source, output, TrackTime{2000, TrackTime::Unit::Samples},
                                           TrackTime{999999, TrackTime::Unit::Samples}, QByteArray(), id3v1,
                                           framesWalkedAhead);
        QVERIFY2(cut.piece.problem.isEmpty(), qPrintable(cut.piece.problem));
        QCOMPARE(cut.inOnePass, framesWalkedAhead == 4);
        QCOMPARE(cut.piece.to, whole.length());
        QVERIFY(cut.piece.toTheEnd);
        QVERIFY(readBytes(output).endsWith(id3v1));
        const GaplessDecode decoded = decodeGapless(output, decoder);
        QVERIFY(decoded.samples == whole.span(2000, whole.length()));
        QCOMPARE(countFrames(output), qint64(cut.piece.frames));
        if (made.isEmpty())
            made = readBytes(output);
        else
            QVERIFY(readBytes(output) == made);
    }
}

void TestExactPiece::lameTagOfAPiece_data()
{
    QTest::addColumn<int>("method"); // the source's bitrate method
    QTest::addColumn<bool>("vbr");   // the piece's frames are of more than one bitrate
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("bitrateByte");

    QTest::newRow("constant source, varying piece") << 1 << true << 4 << 96;
    QTest::newRow("constant two-pass source, varying piece") << 8 << true << 4 << 96;
    QTest::newRow("constant source, constant piece") << 1 << false << 1 << 96;
    QTest::newRow("varying source, varying piece") << 5 << true << 5 << 96;
    QTest::newRow("varying source, constant piece") << 4 << false << 1 << 128;
    QTest::newRow("average source, constant piece") << 2 << false << 1 << 128;
}

// The Info frame of a piece made with the source's LAME tag: the bitrate
// method agrees with its name ("Xing": not constant), the whole source's
// peak and ReplayGain are gone, and the tag's CRC is right.
void TestExactPiece::lameTagOfAPiece()
{
    QFETCH(int, method);
    QFETCH(bool, vbr);
    QFETCH(int, expected);
    QFETCH(int, bitrateByte);

    const QByteArray source = readBytes(fixture(QStringLiteral("cbr.mp3")));
    // cbr.mp3 (MPEG 1 stereo, 96 kbit/s): its LAME tag starts at byte 156.
    QByteArray lame = source.mid(156, 36);
    QVERIFY(lame.startsWith("LAME"));
    lame[9] = char((lame[9] & 0xf0) | method);
    for (int i = 11; i < 19; ++i)
        lame[i] = char(0x40 + i); // a peak, a track and an album gain
    InfoFrameFields fields;
    const std::optional<MpegHeader> header = parseMpegHeader(reinterpret_cast<const uchar *>(source.constData()));
    QVERIFY(header);
    fields.audio = *header;
    fields.audio.bitrate = 128;
    fields.vbr = vbr;
    fields.frames = 10;
    fields.audioBytes = 4000;
    fields.delay = 576;
    fields.padding = 1000;
    fields.sourceLameTag = lame;
    const QByteArray frame = makeInfoFrame(fields);
    QVERIFY(!frame.isEmpty());
    const qint64 at = 4 + 32;
    QCOMPARE(frame.mid(at, 4), QByteArray(vbr ? "Xing" : "Info"));
    const qint64 tag = at + 120;
    QCOMPARE(frame.mid(tag, 9), lame.left(9));
    QCOMPARE(int(frame[tag + 9]) & 0x0f, expected);
    QCOMPARE(int(frame[tag + 9]) & 0xf0, int(lame[9]) & 0xf0);
    QCOMPARE(int(uchar(frame[tag + 20])), method == expected ? int(uchar(lame[20])) : bitrateByte);
    QCOMPARE(frame.mid(tag + 11, 8), QByteArray(8, '\0'));
    QCOMPARE(frame.mid(tag + 10, 1), lame.mid(10, 1));
    QCOMPARE(quint16((uchar(frame[tag + 34]) << 8) | uchar(frame[tag + 35])), crc16(frame.left(tag + 34)));
}

// The source's tags, read back by TagLib from the piece: every frame of the
// ID3v2 tag, the picture included, with the piece's own title and track
// where it has them, but the whole source's length (TLEN, which LAME
// writes); the ID3v1 tag at the end.
void TestExactPiece::tags()
{
    const QString source = fixture(QStringLiteral("tagged.mp3"));
    const MpegFile opened = openMpegFile(source);
    const MpegScan scan = scanMpegFile(opened, FrameIndex::EveryFrame);
    const ExactPiece piece = planExactPiece(opened, scan, TrackTime{20000, TrackTime::Unit::Samples},
                                            TrackTime{1000000, TrackTime::Unit::Samples});
    QVERIFY(piece.problem.isEmpty() && piece.toTheEnd);

    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("piece.mp3"));
    PieceLayout layout;
    PieceTagEdits edits;
    edits.title = QStringLiteral("Second Half");
    edits.track = QStringLiteral("2/2");
    const PieceTags found = pieceTags(source, edits);
    layout.front = found.id3v2;
    layout.back = found.id3v1;
    layout.infoFrame = piece.infoFrame;
    layout.leadIn = piece.leadIn;
    layout.audio = piece.audio;
    QCOMPARE(writePiece(source, output, layout).status, CopyResult::Status::Ok);

    TagLib::MPEG::File original(QFile::encodeName(source).constData(), false);
    TagLib::MPEG::File made(QFile::encodeName(output).constData(), false);
    QVERIFY(made.hasID3v2Tag() && made.hasID3v1Tag());
    TagLib::ID3v2::Tag *mine = made.ID3v2Tag();
    TagLib::ID3v2::Tag *theirs = original.ID3v2Tag();
    QCOMPARE(mine->header()->majorVersion(), theirs->header()->majorVersion());
    QCOMPARE(QString::fromStdString(mine->title().to8Bit(true)), QStringLiteral("Second Half"));
    QCOMPARE(mine->frameList("TRCK").size(), 1u);
    QCOMPARE(QString::fromStdString(mine->frameList("TRCK").front()->toString().to8Bit(true)), QStringLiteral("2/2"));
    QCOMPARE(QString::fromStdString(mine->artist().to8Bit(true)), QStringLiteral("Parvane"));
    QCOMPARE(QString::fromStdString(mine->album().to8Bit(true)), QStringLiteral("Fixtures"));
    // Every other frame as it was, byte for byte.
    const TagLib::ID3v2::FrameList all = theirs->frameList();
    QVERIFY(all.size() >= 5);
    for (const TagLib::ID3v2::Frame *frame : all) {
        const TagLib::ByteVector id = frame->frameID();
        const QByteArray name(id.data(), int(id.size()));
        if (name == "TIT2" || name == "TRCK")
            continue;
        // The whole source's length is not the piece's.
        if (name == "TLEN") {
            QVERIFY(mine->frameList(id).isEmpty());
            continue;
        }
        const TagLib::ID3v2::FrameList same = mine->frameList(id);
        QVERIFY2(same.size() == theirs->frameList(id).size(), name.constData());
        bool found = false;
        for (const TagLib::ID3v2::Frame *other : same)
            found = found || other->render() == frame->render();
        QVERIFY2(found, name.constData());
    }
    const TagLib::ID3v2::FrameList pictures = mine->frameList("APIC");
    QCOMPARE(pictures.size(), 1u);
    const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
    QVERIFY(picture && picture->picture().startsWith("\x89PNG"));
    QCOMPARE(QString::fromStdString(made.ID3v1Tag()->title().to8Bit(true)), QStringLiteral("Second Half"));
    QCOMPARE(made.ID3v1Tag()->track(), 2u);
    QCOMPARE(QString::fromStdString(made.ID3v1Tag()->artist().to8Bit(true)), QStringLiteral("Parvane"));

    // The audio behind the tags is that of the piece without them.
    const GaplessDecode withTags = decodeGapless(output);
    QCOMPARE(withTags.length(), decodeGapless(source).length() - 20000);
}

void TestExactPiece::tagsOfManyPieces_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("ID3v2.3") << 3;
    QTest::newRow("ID3v2.4") << 4;
}

// The tags of piece after piece, made from the source's tags read once, are
// those of each piece made from the source read anew, byte for byte: what
// one piece changes (its chapters, its tables of contents, the comment
// written into the source's frame, the ID3v1 and APE fields, the tag's size
// that the padding is worked out from) is undone before the next.
void TestExactPiece::tagsOfManyPieces()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.mp3"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("cbr.mp3")), path));
    {
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        tag->setTitle("Book");
        tag->setArtist("Reader");
        tag->setComment("read aloud");
        auto *other = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
        other->setDescription("note");
        other->setText("second comment");
        tag->addFrame(other);
        auto *length = new TagLib::ID3v2::TextIdentificationFrame("TLEN", TagLib::String::Latin1);
        length->setText("1500");
        tag->addFrame(length);
        auto *gain = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
        gain->setDescription("REPLAYGAIN_TRACK_GAIN");
        gain->setText("-6.50 dB");
        tag->addFrame(gain);
        auto *top = new TagLib::ID3v2::TableOfContentsFrame("toc");
        top->setIsTopLevel(true);
        auto *inner = new TagLib::ID3v2::TableOfContentsFrame("part2");
        tag->addFrame(top);
        for (int i = 0; i < 8; ++i) {
            const TagLib::ByteVector id(QByteArray("ch%1").replace("%1", QByteArray::number(i)).constData());
            auto *chapter = new TagLib::ID3v2::ChapterFrame(id, uint(i * 150), uint(i * 150 + 150), uint(1000 + i),
                                                            uint(2000 + i));
            auto *title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
            title->setText(TagLib::String(("Chapter " + std::to_string(i)).c_str()));
            chapter->addEmbeddedFrame(title);
            tag->addFrame(chapter);
            (i < 4 ? top : inner)->addChildElement(id);
        }
        top->addChildElement("part2");
        tag->addFrame(inner);
        TagLib::APE::Tag *ape = file.APETag(true);
        ape->setTitle("Book");
        ape->addValue("YEAR", "1999");
        TagLib::ID3v1::Tag *v1 = file.ID3v1Tag(true);
        v1->setTitle("Book");
        v1->setYear(1999);
        v1->setGenreNumber(17);
        QVERIFY(file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone,
                          version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4));
    }

    // Pieces one after another, as a split makes them: spans across the
    // chapters, and edits given, left out and emptied in turn.
    std::vector<PieceTagEdits> pieces;
    for (int i = 0; i < 12; ++i) {
        PieceTagEdits edits;
        edits.title = QStringLiteral("Part %1").arg(i + 1);
        edits.track = QStringLiteral("%1/12").arg(i + 1);
        if (i % 3 == 0)
            edits.comment = i % 2 ? QString() : QStringLiteral("piece %1").arg(i);
        if (i % 4 == 1) {
            edits.artist = QStringLiteral("Guest");
            edits.year = QStringLiteral("2024");
            edits.genre = QStringLiteral("Speech");
            edits.albumArtist = QStringLiteral("Readers");
        }
        if (i != 5)
            edits.span = PieceSpan{i * 100, i * 100 + 100 + (i % 2) * 250};
        edits.tagWhenNone = true;
        pieces.push_back(edits);
    }
    const MpegFile source = openMpegFile(path);
    QVERIFY(source.isOpen());
    SourceTags once(source.fd.get());
    QCOMPARE(once.source().chapters.size(), size_t(8));
    QCOMPARE(once.source().title, QStringLiteral("Book"));
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PieceTags made = once.piece(pieces[i]);
        const PieceTags anew = pieceTags(source.fd.get(), pieces[i]);
        QVERIFY(!made.id3v2.isEmpty() && !made.id3v1.isEmpty() && !made.ape.isEmpty());
        QVERIFY2(made.id3v2 == anew.id3v2, qPrintable(QStringLiteral("piece %1: the ID3v2 tag").arg(i + 1)));
        QVERIFY2(made.id3v1 == anew.id3v1, qPrintable(QStringLiteral("piece %1: the ID3v1 tag").arg(i + 1)));
        QVERIFY2(made.ape == anew.ape, qPrintable(QStringLiteral("piece %1: the APE tag").arg(i + 1)));
        QCOMPARE(made.title, QStringLiteral("Book"));
    }
}

QTEST_GUILESS_MAIN(TestExactPiece)
#include "test_exact_piece.moc"
