// SPDX-License-Identifier: GPL-3.0-or-later
// The MP3 player: exact lengths, the operations and their modes, what has
// been heard, two players side by side, real sound drivers, damaged files.

#include "ManualAudioOutput.h"

#include "player/AudioFilePlayer.h"
#include "player/AudioOutput.h"
#include "mpeg/MpegScan.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <mpg123.h>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(PARVANE_TEST_DATA "/") + QLatin1String(name);
}

// Everything libmpg123 plays out of a file, decoded in full with the
// player's settings: 16-bit at the stream's own rate, unlimited resync, and
// gapless (the LAME tag's delay and padding left out) for a stream of one
// format.
struct Decoded
{
    std::map<long, qint64> samplesPerRate;
    std::vector<qint16> firstPart; // interleaved, of the first format only
    int channels = 0;

    qint64 lengthMs() const
    {
        // Sum of samples / rate, exactly, rounded down once.
        qint64 denominator = 1;
        for (const auto &[rate, samples] : samplesPerRate)
            denominator = std::lcm(denominator, qint64(rate));
        qint64 numerator = 0;
        for (const auto &[rate, samples] : samplesPerRate)
            numerator += samples * (denominator / rate);
        return numerator * 1000 / denominator;
    }
};

// Everything libmpg123 plays of a file, gapless or not. A lone frame it
// plays only when it is told not to confirm the first frame by the header
// after it.
Decoded decodeWith(const QString &path, bool gapless, bool loneFrame = false)
{
    Decoded result;
    mpg123_handle *h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS,
                 MPG123_QUIET | (gapless ? MPG123_GAPLESS : 0) | (loneFrame ? MPG123_NO_READAHEAD : 0), 0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_format_none(h);
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(h, QFile::encodeName(path).constData()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0, formats = 0;
        std::vector<qint16> buffer(8192);
        for (;;) {
            size_t done = 0;
            const int ret = mpg123_read(h, buffer.data(), buffer.size() * 2, &done);
            if (done > 0 && channels > 0) {
                result.samplesPerRate[rate] += qint64(done / 2 / size_t(channels));
                if (formats == 1)
                    result.firstPart.insert(result.firstPart.end(), buffer.begin(), buffer.begin() + done / 2);
            }
            if (ret == MPG123_NEW_FORMAT) {
                mpg123_getformat(h, &rate, &channels, &encoding);
                if (++formats == 1)
                    result.channels = channels;
                continue;
            }
            if (ret != MPG123_OK)
                break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return result;
}

// Whether every frame libmpg123 reads in the file holds as many samples (one
// version and layer).
bool oneFrameSize(const QString &path)
{
    mpg123_handle *h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0);
    std::set<int> sizes;
    if (mpg123_open(h, QFile::encodeName(path).constData()) == MPG123_OK) {
        for (int ret = mpg123_framebyframe_next(h); ret == MPG123_OK || ret == MPG123_NEW_FORMAT;
             ret = mpg123_framebyframe_next(h))
            sizes.insert(mpg123_spf(h));
        mpg123_close(h);
    }
    mpg123_delete(h);
    return sizes.size() == 1;
}

// As the player plays: gapless when the stream has one format throughout.
Decoded decodeAll(const QString &path)
{
    const Decoded whole = decodeWith(path, false);
    return whole.samplesPerRate.size() == 1 && oneFrameSize(path) ? decodeWith(path, true) : whole;
}

// What the scan says the player plays, per rate: its samples less those a
// gapless decoder drops.
std::map<long, qint64> playedPerRate(const MpegScan &scan)
{
    std::map<long, qint64> played = scan.samplesPerRate;
    if (played.size() == 1)
        played.begin()->second -= scan.droppedAtStart + scan.droppedAtEnd;
    return played;
}

const QString kNoDevice = QStringLiteral("No MCI device open");

QByteArray readFixture(const char *name)
{
    QFile in(fixture(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// An APEv2 header or footer block.
QByteArray apeBlock(quint32 tagSize, bool withHeader, bool isHeader)
{
    return QByteArray("APETAGEX") + littleEndian32(2000) + littleEndian32(tagSize) + littleEndian32(1)
        + littleEndian32((withHeader ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0)) + QByteArray(8, '\0');
}

// A whole APE tag holding `value` in one item: header, item, footer, or
// without the header as APEv1 writes it.
QByteArray apeTag(const QByteArray &value, bool withHeader)
{
    const QByteArray item = littleEndian32(quint32(value.size())) + littleEndian32(0) + "Cover Art (Front)"
        + QByteArray(1, '\0') + value;
    const auto size = quint32(item.size() + 32);
    return (withHeader ? apeBlock(size, true, true) : QByteArray()) + item + apeBlock(size, withHeader, false);
}

QByteArray id3v1Tag()
{
    QByteArray tag(128, '\0');
    tag.replace(0, 9, "TAGParvan");
    return tag;
}

// Byte offsets of the audio frames of a small well-formed fixture (the Info
// frame, when there is one, lies before the first).
std::vector<qint64> frameOffsets(const char *name)
{
    MpegScan scan;
    if (!walkMpegFrames(fixture(name), scan) || scan.indexStep != 1)
        return {};
    return scan.frameIndex;
}

// The player's reads of its file, as the test wants them: passing, held up
// as a stalled disk holds them (each held read says so and waits until the
// gate opens), or failing as a broken disk fails them.
class ReadGate
{
public:
    enum State { Passing, Holding, Failing };

    AudioFilePlayer::ReadHook hook(const std::shared_ptr<ReadGate> &self)
    {
        return [self] { return self->pass(); };
    }

    void set(State state)
    {
        const std::lock_guard lock(m_mutex);
        m_state = state;
        m_changed.notify_all();
    }

    // Returns once a read is being held.
    void waitForHeldRead()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held > 0; });
    }

    int held()
    {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }

private:
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        if (m_state == Holding) {
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_state != Holding; });
            --m_held;
        }
        return m_state == Passing;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = Passing;
    int m_held = 0;
};

// What the player sends to the output, compared with the decoder's own
// output from `firstSample` on; empty when they are the same. Only for a
// file at the output's rate and channels.
QString differenceFrom(const Decoded &decoded, qint64 firstSample, const std::vector<float> &recorded)
{
    for (size_t i = 0; i < recorded.size(); ++i) {
        const float expected = decoded.firstPart.at(size_t(firstSample * 2) + i) / 32768.0f;
        if (qAbs(recorded[i] - expected) > 1e-4f)
            return QStringLiteral("sample %1: %2, expected %3").arg(i).arg(recorded[i]).arg(expected);
    }
    return QString();
}

// Bytes that do not change from run to run: random, but seeded.
QByteArray junkBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(n, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// An ID3v2 header whose tag, footer included, claims `claimed` bytes.
QByteArray id3v2Header(qint64 claimed)
{
    const qint64 size = claimed - 20;
    QByteArray header("ID3\x04\x00\x10", 6);
    for (int shift : {21, 14, 7, 0})
        header += char((size >> shift) & 0x7f);
    return header;
}

// Opens `path` with the player and checks that it fails with the player's
// open error, which names the file.
void checkOpenFails(AudioFilePlayer &player, const QString &path)
{
    player.setFileName(path);
    try {
        player.open();
        QFAIL(qPrintable(QStringLiteral("opened, %1 ms long").arg(player.length())));
    } catch (const PlayerError &e) {
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
        QVERIFY2(e.text() != kNoDevice, qPrintable(e.text()));
    }
}

// Opens `path` and checks that the player's length is that of the decoder
// playing `clean`, the same audio without what the player is to leave out,
// and that it sounds, after a seek and to its end, as a player of `clean`.
void checkPlaysLike(const QString &path, const QString &clean)
{
    const Decoded decoded = decodeAll(clean);
    QVERIFY(!decoded.samplesPerRate.empty());
    QCOMPARE(playedPerRate(scanMpegFile(path)), decoded.samplesPerRate);

    auto output = std::make_shared<ManualAudioOutput>();
    auto cleanOutput = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output);
    AudioFilePlayer cleanPlayer(cleanOutput);
    player.setFileName(path);
    cleanPlayer.setFileName(clean);
    player.open();
    cleanPlayer.open();
    QCOMPARE(qint64(player.length()), decoded.lengthMs());
    const int target = player.length() * 2 / 3;
    for (AudioFilePlayer *each : {&player, &cleanPlayer}) {
        each->seek(target);
        each->play();
    }
    for (const auto &each : {output, cleanOutput}) {
        each->record = true;
        each->advance(player.length() - target + 100);
    }
    QCOMPARE(output->recorded.size(), cleanOutput->recorded.size());
    QVERIFY(output->recorded == cleanOutput->recorded);
    QVERIFY(output->peak > 0.01f);
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), player.length());
}

} // namespace

Q_DECLARE_METATYPE(ByteRange)

class TestPlayer : public QObject
{
    Q_OBJECT

private slots:
    // First: it needs a process in which no player has sounded yet.
    void soundLibraryLoadsWhenFirstNeeded();
    void lengthIsExact_data();
    void lengthIsExact();
    void openFailsWithoutAudio_data();
    void openFailsWithoutAudio();
    void largeJunkIsRefused_data();
    void largeJunkIsRefused();
    void junkAroundAudioIsLeftOut_data();
    void junkAroundAudioIsLeftOut();
    void frontNotPlayed_data();
    void frontNotPlayed();
    void fileOpenedOnce_data();
    void fileOpenedOnce();
    void operationsNeedAnOpenFile_data();
    void operationsNeedAnOpenFile();
    void operations_data();
    void operations();
    void seekIsSampleAccurate_data();
    void seekIsSampleAccurate();
    void formatChangePlaysToTheEnd();
    void playersAreIndependent();
    void playFailsWithoutSoundDevice();
    void operationsDoNotWaitForReads_data();
    void operationsDoNotWaitForReads();
    void seekDropsWhatWasDecodedBefore();
    void readErrorsEndTheTrack();
    void damagedFilesPlayWhatIsThere_data();
    void damagedFilesPlayWhatIsThere();
    void craftedFilesHaveExactLength_data();
    void craftedFilesHaveExactLength();
    void oneFramePlays();
    void mutatedFilesMatchTheDecoder();
    void dummyDriverPlaysInRealTime();
    void diskDriverWritesTheSound();
};

void TestPlayer::soundLibraryLoadsWhenFirstNeeded()
{
    // SDL2 and the libraries it brings are loaded when a file is first
    // opened, not when the program starts and makes its players.
    const auto sdlLoaded = [] {
        void *handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    QVERIFY(!sdlLoaded());
    AudioFilePlayer source;
    AudioFilePlayer preview;
    QVERIFY(!sdlLoaded());
    source.setFileName(fixture("cbr.mp3"));
    source.open();
    QVERIFY(sdlLoaded());
    source.play();
    QCOMPARE(source.mode(), MediaPlayer::Playing);
}

void TestPlayer::lengthIsExact_data()
{
    QTest::addColumn<QString>("file");
    // Whether the fast frame walk vouches for the file; the others are
    // counted by the decoder's own reader.
    QTest::addColumn<bool>("walked");
    QTest::newRow("CBR with Info frame") << fixture("cbr.mp3") << true;
    QTest::newRow("CBR without Info frame") << fixture("cbr_noinfo.mp3") << true;
    QTest::newRow("CBR MPEG 2 24 kHz") << fixture("cbr24k.mp3") << true;
    QTest::newRow("VBR with Xing frame") << fixture("vbr_xing.mp3") << true;
    QTest::newRow("VBR without Xing frame") << fixture("vbr_noxing.mp3") << true;
    QTest::newRow("MPEG 2.5 8 kHz mono") << fixture("mono8k.mp3") << true;
    QTest::newRow("MPEG 2 22 kHz mono") << fixture("mono22k.mp3") << true;
    QTest::newRow("64 KB ID3v2 tag") << fixture("id3v2_large.mp3") << true;
    QTest::newRow("APE and ID3v1 tags") << fixture("ape_id3v1.mp3") << true;
    QTest::newRow("truncated mid-frame") << fixture("truncated.mp3") << false;
    QTest::newRow("junk in the middle") << fixture("junk_middle.mp3") << false;
    QTest::newRow("sample rate changes") << fixture("rate_change.mp3") << false;
}

void TestPlayer::lengthIsExact()
{
    QFETCH(QString, file);
    QFETCH(bool, walked);
    const Decoded decoded = decodeAll(file);
    QVERIFY(!decoded.samplesPerRate.empty());

    const MpegScan scan = scanMpegFile(file);
    QCOMPARE(playedPerRate(scan), decoded.samplesPerRate);
    QCOMPARE(!scan.byDecoder, walked);

    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    player.setFileName(file);
    player.open();
    QCOMPARE(qint64(player.length()), decoded.lengthMs());
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), 0);
}

void TestPlayer::openFailsWithoutAudio_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("random bytes") << fixture("random.mp3");
    QTest::newRow("text") << fixture("text.mp3");
    QTest::newRow("empty") << fixture("empty.mp3");
    QTest::newRow("only a tag") << fixture("tag_only.mp3");
    QTest::newRow("missing") << fixture("no_such_file.mp3");
    QTest::newRow("a folder") << QStringLiteral(PARVANE_TEST_DATA);
}

void TestPlayer::openFailsWithoutAudio()
{
    QFETCH(QString, file);
    // The decoder finds nothing to play either: failing is right, not lazy.
    QVERIFY(decodeAll(file).samplesPerRate.empty());

    // A player that held a good file holds nothing after the failed open.
    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    player.setFileName(fixture("cbr.mp3"));
    player.open();
    player.play();
    checkOpenFails(player, file);
    QCOMPARE(player.mode(), MediaPlayer::NotReady);
    QCOMPARE(player.position(), 0);
    QCOMPARE(player.fileName(), file);
}

void TestPlayer::largeJunkIsRefused_data()
{
    // Files of megabytes without a run of frames. libmpg123, resyncing
    // through them, finds minutes of "frames" in random bytes.
    QTest::addColumn<QByteArray>("front");
    QTest::addColumn<qint64>("hole");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("random bytes") << QByteArray() << qint64(0) << junkBytes(3 << 20, 1);
    QTest::newRow("0xff bytes, as on erased media") << QByteArray(2 << 20, '\xff') << qint64(0) << QByteArray();
    QTest::newRow("a hole of zeros, a random tail") << QByteArray() << qint64(16 << 20) << junkBytes(1 << 20, 2);
    const QByteArray audio = readFixture("cbr_noinfo.mp3");
    const std::vector<qint64> frames = frameOffsets("cbr_noinfo.mp3");
    QVERIFY(frames.size() > 10);
    QTest::newRow("three frames in random bytes")
        << junkBytes(1 << 20, 3) + audio.mid(frames[4], frames[7] - frames[4]) << qint64(0)
        << junkBytes(1 << 20, 4);
    QTest::newRow("a bogus tag header, then random bytes")
        << id3v2Header(qint64(1) << 28) << qint64(0) << junkBytes(2 << 20, 5);
}

void TestPlayer::largeJunkIsRefused()
{
    QFETCH(QByteArray, front);
    QFETCH(qint64, hole);
    QFETCH(QByteArray, tail);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("junk.mp3"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(front) == front.size());
        QVERIFY(out.resize(front.size() + hole)); // sparse where the system allows
        QVERIFY(out.seek(front.size() + hole));
        QVERIFY(out.write(tail) == tail.size());
    }
    QVERIFY(scanMpegFile(path).samplesPerRate.empty());
    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    checkOpenFails(player, path);
    QCOMPARE(player.mode(), MediaPlayer::NotReady);
}

void TestPlayer::junkAroundAudioIsLeftOut_data()
{
    // Real audio with large stretches of junk: the player leaves the junk
    // out and plays the audio as if the junk were not there. The decoder on
    // its own would resync through the junk a byte at a time and play what
    // it finds there.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("clean");
    const QByteArray copy = readFixture("cbr_noinfo.mp3");
    QByteArray audio;
    for (int i = 0; i < 24; ++i)
        audio += copy; // frames only: the copies join into one stream
    const QByteArray junk = junkBytes(256 << 10, 6);
    const qsizetype half = copy.size() * 12;
    QTest::newRow("junk in the middle") << audio.left(half) + junk + audio.mid(half) << audio;
    QTest::newRow("junk in front") << junk + audio << audio;
    QTest::newRow("junk at the end") << audio + junk << audio;
    QTest::newRow("zeros in the middle") << audio.left(half) + QByteArray(1 << 20, '\0') + audio.mid(half) << audio;
    QTest::newRow("junk at three places")
        << junk.left(100000) + audio.left(half) + junk.mid(100000) + audio.mid(half) + junk.left(50000) << audio;
    // Not a run of frames in most of the file, but one there all the same:
    // it is played.
    QTest::newRow("more junk than audio") << junk + junk + copy + junk << copy;
}

void TestPlayer::junkAroundAudioIsLeftOut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, clean);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("junk.mp3"));
    const QString cleanPath = dir.filePath(QStringLiteral("clean.mp3"));
    QVERIFY(writeFile(path, bytes));
    QVERIFY(writeFile(cleanPath, clean));
    const MpegScan scan = scanMpegFile(path);
    qint64 skipped = 0;
    for (const ByteRange &range : scan.skipped)
        skipped += range.length;
    QCOMPARE(skipped, bytes.size() - clean.size()); // the junk, and nothing else
    checkPlaysLike(path, cleanPath);
}

void TestPlayer::frontNotPlayed_data()
{
    // What stands in front of the audio and is not audio, which the decoder
    // is never shown: an ID3v2 header whose size runs past the end of the
    // file (the decoder would skip that much and find nothing; the player
    // looks for the audio right behind the header), and a VBRI header frame
    // (libmpg123 would play its silence; ffmpeg does not). The file plays as
    // the same audio without it, whether the walk or the decoder reads it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<bool>("walked");
    QTest::addColumn<ByteRange>("notShown"); // the first stretch left out
    QTest::addColumn<int>("stretches");      // all those left out, junk included
    QTest::newRow("256 MB claimed") << readFixture("id3v2_huge_size.mp3") << fixture("cbr_noinfo.mp3") << true
                                    << ByteRange{0, 10} << 1;
    const QByteArray vbr = readFixture("vbr_xing.mp3");
    QTest::newRow("one byte too many, Xing frame")
        << id3v2Header(10 + vbr.size() + 1) + vbr << fixture("vbr_xing.mp3") << true << ByteRange{0, 10} << 1;
    // Junk the decoder resyncs through quickly, which it is shown.
    QTest::newRow("junk in the audio") << id3v2Header(qint64(1) << 28) + readFixture("junk_middle.mp3")
                                       << fixture("junk_middle.mp3") << false << ByteRange{0, 10} << 1;
    // vbri.mp3: cbr_noinfo.mp3 behind an ID3v2 tag of 42 bytes and a VBRI
    // frame of 313.
    const QByteArray vbri = readFixture("vbri.mp3");
    QTest::newRow("a VBRI frame") << vbri << fixture("cbr_noinfo.mp3") << true << ByteRange{42, 313} << 1;
    // Junk too large to resync through, which is left out as well.
    QTest::newRow("a VBRI frame, much junk in the audio")
        << vbri.left(355 + 313 * 20) + junkBytes(256 << 10, 7) + vbri.mid(355 + 313 * 20)
        << fixture("cbr_noinfo.mp3") << false << ByteRange{42, 313} << 2;
}

void TestPlayer::frontNotPlayed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, clean);
    QFETCH(bool, walked);
    QFETCH(ByteRange, notShown);
    QFETCH(int, stretches);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("front.mp3"));
    QVERIFY(writeFile(path, bytes));
    const MpegScan scan = scanMpegFile(path);
    QCOMPARE(scan.byDecoder, !walked);
    QCOMPARE(qsizetype(scan.skipped.size()), qsizetype(stretches));
    QVERIFY(scan.skipped.front() == notShown);
    checkPlaysLike(path, clean);
}

void TestPlayer::fileOpenedOnce_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<bool>("byDecoder");
    QTest::newRow("well-formed: the walk") << "cbr.mp3" << false;
    QTest::newRow("junk: the decoder's count") << "junk_middle.mp3" << true;
}

// The player opens the file once: the scan, the decoder's count and the
// playing all read through that descriptor, so they read one and the same
// file even when its name is given to another meanwhile.
void TestPlayer::fileOpenedOnce()
{
    QFETCH(QString, fixtureName);
    QFETCH(bool, byDecoder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    QVERIFY(writeFile(path, readFixture(qPrintable(fixtureName))));
    QCOMPARE(scanMpegFile(path).byDecoder, byDecoder);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // Closes are watched too, so that an open after a close shows as one
    // more (the system merges an event into the same one just before it).
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) >= 0);
    {
        auto output = std::make_shared<ManualAudioOutput>();
        AudioFilePlayer player(output);
        player.setFileName(path);
        player.open();
        player.play();
        output->advance(100);
        player.seek(500);
        player.play();
        output->advance(100);
        player.close();
    }
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    QCOMPARE(opens, 1);
}

void TestPlayer::operationsNeedAnOpenFile_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *name : {"play", "stop", "pauseToggle", "resume", "seek", "length"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPlayer::operationsNeedAnOpenFile()
{
    QFETCH(QString, operation);
    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    // Never opened, and opened then closed.
    for (int round = 0; round < 2; ++round) {
        try {
            if (operation == QLatin1String("play"))
                player.play();
            else if (operation == QLatin1String("stop"))
                player.stop();
            else if (operation == QLatin1String("pauseToggle"))
                player.pauseToggle();
            else if (operation == QLatin1String("resume"))
                player.resume();
            else if (operation == QLatin1String("seek"))
                player.seek(100);
            else
                player.length();
            QFAIL("no error raised");
        } catch (const PlayerError &e) {
            QCOMPARE(e.text(), kNoDevice);
        }
        QCOMPARE(player.mode(), MediaPlayer::NotReady);
        QCOMPARE(player.position(), 0);
        player.close(); // nothing open: does nothing
        player.close();
        player.setFileName(fixture("cbr.mp3"));
        player.open();
        player.close();
    }
}

void TestPlayer::operations_data()
{
    // A script of operations on cbr.mp3 (1500 ms as a gapless player plays
    // it, 1541 ms of frames) through a hand-driven
    // output, then the mode and the position (-1: the length).
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("position");
    const int stopped = MediaPlayer::Stopped, playing = MediaPlayer::Playing, paused = MediaPlayer::Paused;

    QTest::newRow("open") << "" << stopped << 0;
    QTest::newRow("play: nothing heard yet") << "play" << playing << 0;
    QTest::newRow("play, time passes") << "play; advance 300" << playing << 300;
    QTest::newRow("stop keeps the position") << "play; advance 300; stop; advance 200" << stopped << 300;
    QTest::newRow("play after stop goes on") << "play; advance 300; stop; play; advance 200" << playing << 500;
    QTest::newRow("pause") << "play; advance 300; pauseToggle; advance 200" << paused << 300;
    QTest::newRow("pause twice resumes") << "play; advance 300; pauseToggle; pauseToggle; advance 200"
                                         << playing << 500;
    QTest::newRow("resume from pause") << "play; advance 300; pauseToggle; resume; advance 100" << playing << 400;
    QTest::newRow("stop while paused") << "play; advance 300; pauseToggle; stop" << stopped << 300;
    QTest::newRow("pause while stopped: nothing") << "pauseToggle; advance 100" << stopped << 0;
    QTest::newRow("resume while stopped plays") << "resume; advance 100" << playing << 100;
    QTest::newRow("play while playing: nothing") << "play; advance 100; play; advance 100" << playing << 200;
    QTest::newRow("seek while playing stops") << "play; advance 300; seek 700; advance 200" << stopped << 700;
    QTest::newRow("play after seek") << "seek 700; play; advance 200" << playing << 900;
    QTest::newRow("seek before the start") << "seek -900" << stopped << 0;
    QTest::newRow("seek beyond the end") << "seek 99999" << stopped << -1;
    QTest::newRow("play at the end starts over") << "seek 99999; play; advance 100" << playing << 100;
    QTest::newRow("play to the end") << "play; advance 3000" << stopped << -1;
    QTest::newRow("pause at the end: nothing") << "play; advance 3000; pauseToggle" << stopped << -1;
    QTest::newRow("play again after the end") << "play; advance 3000; play; advance 50" << playing << 50;
    QTest::newRow("open again starts over") << "play; advance 300; open" << stopped << 0;
}

void TestPlayer::operations()
{
    QFETCH(QString, script);
    QFETCH(int, mode);
    QFETCH(int, position);
    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output);
    player.setFileName(fixture("cbr.mp3"));
    player.open();
    QCOMPARE(player.length(), 1500);
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &op = words.at(0);
        if (op == QLatin1String("play"))
            player.play();
        else if (op == QLatin1String("stop"))
            player.stop();
        else if (op == QLatin1String("pauseToggle"))
            player.pauseToggle();
        else if (op == QLatin1String("resume"))
            player.resume();
        else if (op == QLatin1String("open"))
            player.open();
        else if (op == QLatin1String("seek"))
            player.seek(words.at(1).toInt());
        else if (op == QLatin1String("advance"))
            output->advance(words.at(1).toInt());
        else
            QFAIL(qPrintable(op));
    }
    QCOMPARE(int(player.mode()), mode);
    QCOMPARE(player.position(), position < 0 ? player.length() : position);
    // Only a playing player is pulled from.
    QCOMPARE(output->voices(), mode == MediaPlayer::Playing ? 1 : 0);
}

void TestPlayer::seekIsSampleAccurate_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("target");
    for (const char *name : {"cbr.mp3", "vbr_xing.mp3", "vbr_noxing.mp3", "id3v2_large.mp3"}) {
        for (int target : {0, 20, 333, 1000}) {
            QTest::addRow("%s at %d ms", name, target) << fixture(name) << target;
        }
    }
}

void TestPlayer::seekIsSampleAccurate()
{
    QFETCH(QString, file);
    QFETCH(int, target);
    const Decoded decoded = decodeAll(file);
    const long rate = decoded.samplesPerRate.begin()->first;
    const qint64 firstSample = qint64(target) * rate / 1000;

    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output);
    player.setFileName(file);
    player.open();
    player.play();
    output->advance(500); // decode from the start first: the seek must undo it
    player.seek(target);
    player.play();
    output->record = true;
    constexpr int kFrames = 2048;
    output->advanceFrames(kFrames);
    QCOMPARE(player.position(), target + kFrames * 1000 / AudioOutput::kRate);

    if (rate != AudioOutput::kRate || decoded.channels != 2)
        QSKIP("resampled: compared only at the output rate");
    const QString difference = differenceFrom(decoded, firstSample, output->recorded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPlayer::formatChangePlaysToTheEnd()
{
    // 44.1 kHz stereo, then 22.05 kHz mono: the output must get the whole
    // of both parts at its own rate, and the player end at its length.
    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output);
    player.setFileName(fixture("rate_change.mp3"));
    player.open();
    const int length = player.length();
    player.play();
    output->record = true;
    output->advance(length + 500);
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), length);
    // The sound ran for the length (give or take the resampler's edges),
    // then silence.
    qint64 lastSound = 0;
    for (size_t i = 0; i < output->recorded.size(); ++i) {
        if (output->recorded[i] != 0.0f)
            lastSound = qint64(i / 2);
    }
    QVERIFY2(qAbs(lastSound * 1000 / AudioOutput::kRate - length) < 60,
             qPrintable(QString::number(lastSound * 1000 / AudioOutput::kRate)));
}

void TestPlayer::playersAreIndependent()
{
    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer source(output);
    AudioFilePlayer preview(output);
    source.setFileName(fixture("cbr.mp3"));
    preview.setFileName(fixture("vbr_xing.mp3"));
    source.open();
    preview.open();

    source.play();
    output->advance(200);
    QCOMPARE(source.position(), 200);
    QCOMPARE(preview.position(), 0);
    QCOMPARE(preview.mode(), MediaPlayer::Stopped);

    source.stop();
    preview.play();
    output->advance(300);
    QCOMPARE(source.position(), 200);
    QCOMPARE(preview.position(), 300);

    source.play(); // both at once: mixed into one output
    output->advance(100);
    QCOMPARE(source.position(), 300);
    QCOMPARE(preview.position(), 400);

    preview.close(); // closing one leaves the other playing
    output->advance(100);
    QCOMPARE(source.position(), 400);
    QCOMPARE(source.mode(), MediaPlayer::Playing);
    QCOMPARE(preview.mode(), MediaPlayer::NotReady);
    QCOMPARE(output->voices(), 1);
}

void TestPlayer::playFailsWithoutSoundDevice()
{
    auto output = std::make_shared<ManualAudioOutput>();
    output->failing = true;
    AudioFilePlayer player(output);
    player.setFileName(fixture("cbr.mp3"));
    player.open(); // gets the device ready; its failure is left for play
    QCOMPARE(output->prepared, 1);
    QVERIFY_THROWS_EXCEPTION(PlayerError, player.play());
    QCOMPARE(player.mode(), MediaPlayer::Stopped);

    // The same with SDL when no driver can be had.
    const QByteArray old = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no_such_driver");
    {
        AudioFilePlayer sdlPlayer(std::make_shared<SdlAudioOutput>());
        sdlPlayer.setFileName(fixture("cbr.mp3"));
        sdlPlayer.open();
        try {
            sdlPlayer.play();
            QFAIL("play did not fail");
        } catch (const PlayerError &e) {
            QVERIFY2(e.text() != kNoDevice, qPrintable(e.text()));
        }
        QCOMPARE(sdlPlayer.mode(), MediaPlayer::Stopped);
    }
    qputenv("SDL_AUDIODRIVER", old);
}

void TestPlayer::operationsDoNotWaitForReads_data()
{
    // Through which output, and whether the player is closed or destroyed
    // while its read is held.
    QTest::addColumn<bool>("soundDevice");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("hand-driven output, close") << false << false;
    QTest::newRow("hand-driven output, destroy") << false << true;
    QTest::newRow("sound device, close") << true << false;
    QTest::newRow("sound device, destroy") << true << true;
}

void TestPlayer::operationsDoNotWaitForReads()
{
    // The decoder's read is held until the end of the test: every operation
    // below returns while it is held, so none waits for the file. (One that
    // waited would never return.)
    QFETCH(bool, soundDevice);
    QFETCH(bool, destroy);
    const auto gate = std::make_shared<ReadGate>();
    std::shared_ptr<AudioOutput> output;
    if (soundDevice)
        output = SdlAudioOutput::shared();
    else
        output = std::make_shared<ManualAudioOutput>();
    auto player = std::make_unique<AudioFilePlayer>(output, gate->hook(gate));
    player->setFileName(fixture("cbr.mp3"));
    player->open();

    gate->set(ReadGate::Holding);
    player->seek(700); // the decoder has to read to get there
    gate->waitForHeldRead();
    QCOMPARE(player->position(), 700);
    player->play(); // nothing decoded yet: nothing heard
    QCOMPARE(player->mode(), MediaPlayer::Playing);
    QCOMPARE(player->position(), 700);
    player->pauseToggle();
    QCOMPARE(player->mode(), MediaPlayer::Paused);
    player->resume();
    player->stop();
    QCOMPARE(player->mode(), MediaPlayer::Stopped);
    player->seek(200);
    QCOMPARE(player->position(), 200);
    player->play();
    if (destroy)
        player.reset();
    else
        player->close();
    QCOMPARE(gate->held(), 1); // the same read, still held
    if (player) {
        QCOMPARE(player->mode(), MediaPlayer::NotReady);
        player->setFileName(fixture("vbr_xing.mp3"));
        gate->set(ReadGate::Passing);
        player->open(); // the released thread ends as its read returns
        player.reset();
    }

    // The decoding thread let go of ends as soon as its read returns, and
    // is joined; none is left over.
    gate->set(ReadGate::Passing);
    AudioFilePlayer::joinReleasedThreads();
    QCOMPARE(AudioFilePlayer::decodingThreads(), 0);
}

void TestPlayer::seekDropsWhatWasDecodedBefore()
{
    // Sound decoded ahead, then a seek whose read is held, then another
    // seek: what the held read gives and everything before it must be
    // dropped, and play start exactly at the last target.
    const QString file = fixture("cbr.mp3");
    const Decoded decoded = decodeAll(file);
    QCOMPARE(decoded.samplesPerRate.begin()->first, long(AudioOutput::kRate));
    QCOMPARE(decoded.channels, 2);
    const auto gate = std::make_shared<ReadGate>();
    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output, gate->hook(gate));
    player.setFileName(file);
    player.open();
    player.play();
    output->advance(200);
    gate->set(ReadGate::Holding);
    player.seek(700);
    gate->waitForHeldRead();
    player.seek(300);
    gate->set(ReadGate::Passing);
    player.play();
    output->record = true;
    constexpr int kFrames = 4096;
    output->advanceFrames(kFrames);
    QCOMPARE(player.position(), 300 + kFrames * 1000 / AudioOutput::kRate);
    const QString difference = differenceFrom(decoded, qint64(300) * AudioOutput::kRate / 1000, output->recorded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPlayer::readErrorsEndTheTrack()
{
    // The disk fails under a playing player: it plays what it has, then
    // stops at the length; a seek it cannot make leaves it at the end. Once
    // the disk is back, it plays again.
    const auto gate = std::make_shared<ReadGate>();
    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output, gate->hook(gate));
    player.setFileName(fixture("cbr.mp3"));
    player.open();
    player.play();
    output->advance(100);
    gate->set(ReadGate::Failing);
    output->advance(player.length());
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), player.length());

    player.seek(700);
    QCOMPARE(player.position(), 700);
    player.play();
    output->advance(100);
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), player.length());

    gate->set(ReadGate::Passing);
    player.play(); // from the start
    output->advance(100);
    QCOMPARE(player.mode(), MediaPlayer::Playing);
    QCOMPARE(player.position(), 100);
}

void TestPlayer::damagedFilesPlayWhatIsThere_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("damage");
    for (const char *name : {"vbr_xing.mp3", "id3v2_large.mp3", "mono8k.mp3", "ape_id3v1.mp3"}) {
        QTest::addRow("%s cut short", name) << fixture(name) << "truncate";
        QTest::addRow("%s with 0xFF runs", name) << fixture(name) << "syncs";
    }
    QTest::newRow("rate change cut short") << fixture("rate_change.mp3") << "truncate";
}

void TestPlayer::damagedFilesPlayWhatIsThere()
{
    // Many damaged copies of a file: each opens with the length the decoder
    // would play and plays to that end, or fails to open with our error.
    QFETCH(QString, source);
    QFETCH(QString, damage);
    QFile in(source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.mp3"));
    int opened = 0;
    const int step = qMax(1, int(original.size() / 40));
    for (int at = 1; at < original.size(); at += step) {
        QByteArray bytes = original;
        if (damage == QLatin1String("truncate"))
            bytes.truncate(at);
        else
            bytes.replace(at, qMin(64, int(bytes.size()) - at), QByteArray(64, '\xff'));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        auto output = std::make_shared<ManualAudioOutput>();
        AudioFilePlayer player(output);
        player.setFileName(path);
        try {
            player.open();
        } catch (const PlayerError &e) {
            QVERIFY2(e.text().contains(path), qPrintable(e.text()));
            QVERIFY(decodeAll(path).samplesPerRate.empty());
            continue;
        }
        ++opened;
        QCOMPARE(qint64(player.length()), decodeAll(path).lengthMs());
        player.seek(player.length() / 2);
        player.play();
        output->advance(player.length() + 200);
        QCOMPARE(player.mode(), MediaPlayer::Stopped);
        QCOMPARE(player.position(), player.length());
    }
    QVERIFY(opened > 0);
}

void TestPlayer::craftedFilesHaveExactLength_data()
{
    // Files a byte cutter makes or meets, built from the fixtures: very
    // short cuts, and tags at the end that do not say what they are.
    QTest::addColumn<QByteArray>("bytes");
    // Whether the fast frame walk may vouch for the file.
    QTest::addColumn<bool>("walked");
    // Whether the audio is one frame alone, which is played all the same.
    QTest::addColumn<bool>("lone");
    const QByteArray plain = readFixture("cbr_noinfo.mp3");
    const QByteArray info = readFixture("cbr.mp3");
    const std::vector<qint64> plainFrames = frameOffsets("cbr_noinfo.mp3");
    const std::vector<qint64> infoFrames = frameOffsets("cbr.mp3");
    QVERIFY(plainFrames.size() > 20 && infoFrames.size() > 20);
    const auto frames = [&](int count) { return plain.left(plainFrames[size_t(count)]); };

    // A frame that fills the audio from its start to its end (or to a tag
    // at the end) is audio, however short.
    QTest::newRow("one frame") << frames(1) << true << true;
    QTest::newRow("one frame, ID3v1") << frames(1) + id3v1Tag() << true << true;
    const QByteArray tagged = readFixture("id3v2_large.mp3");
    const auto syncsafe = [&](int at) { return int(uchar(tagged[at])) << (7 * (9 - at)); };
    const int tagSize = 10 + syncsafe(6) + syncsafe(7) + syncsafe(8) + syncsafe(9);
    QTest::newRow("ID3v2 tag, one frame") << tagged.left(tagSize) + frames(1) << true << true;
    QTest::newRow("one frame whose bit reservoir was cut off")
        << plain.mid(plainFrames[20], plainFrames[21] - plainFrames[20]) << true << true;
    QTest::newRow("two frames") << frames(2) << true << false;
    QTest::newRow("Info frame and one frame") << info.left(infoFrames[1]) << true << false;
    QTest::newRow("Info frame only") << info.left(infoFrames[0]) << false << false;
    // Junk is still refused: a frame with junk before or after it, a frame
    // cut short.
    QTest::newRow("one frame and junk") << frames(1) + QByteArray(100, '\x55') << false << false;
    QTest::newRow("junk and one frame") << QByteArray(100, '\x55') + frames(1) << false << false;
    QTest::newRow("one frame cut short") << frames(1).chopped(1) << false << false;

    // An APE footer whose size takes in the last ten frames: the decoder
    // plays them all the same.
    const qint64 claimed = plain.size() - plainFrames[plainFrames.size() - 10];
    QTest::newRow("APE footer claiming frames")
        << plain + apeBlock(quint32(claimed + 32), false, false) << false << false;
    QTest::newRow("APE footer claiming frames, no header")
        << plain + apeBlock(quint32(claimed), true, false) << false << false;
    // The decoder skips an APE tag by its header; one without a header it
    // resyncs through, and plays binary data there that looks like frames.
    const QByteArray twoFrames = plain.mid(plainFrames[5], plainFrames[7] - plainFrames[5]);
    QTest::newRow("APE tag without header holding frames") << plain + apeTag(twoFrames, false) << false << false;
    QTest::newRow("APE tag holding frames") << plain + apeTag(twoFrames, true) << false << false;
    QTest::newRow("APE tag with text") << plain + apeTag("Parvane", true) + id3v1Tag() << true << false;
    QTest::newRow("APE tag without header, text") << plain + apeTag("Parvane", false) << true << false;
    const QByteArray lyrics = QByteArray("LYRICSBEGININD00002") + "10" + "LYR00005Hello";
    QTest::newRow("Lyrics3 tag")
        << plain + lyrics + QByteArray::number(lyrics.size()).rightJustified(6, '0') + "LYRICS200" + id3v1Tag()
        << true << false;
}

void TestPlayer::craftedFilesHaveExactLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, walked);
    QFETCH(bool, lone);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.mp3"));
    QVERIFY(writeFile(path, bytes));
    const Decoded decoded = lone ? decodeWith(path, true, true) : decodeAll(path);
    if (lone)
        QCOMPARE(decoded.samplesPerRate, (std::map<long, qint64>{{44100, 1152}}));

    const MpegScan scan = scanMpegFile(path);
    QCOMPARE(scan.loneFrame, lone);
    QCOMPARE(playedPerRate(scan), decoded.samplesPerRate);
    MpegScan walk;
    QCOMPARE(walkMpegFrames(path, walk), walked);

    AudioFilePlayer player(std::make_shared<ManualAudioOutput>());
    player.setFileName(path);
    if (decoded.samplesPerRate.empty()) {
        QVERIFY_THROWS_EXCEPTION(PlayerError, player.open());
        return;
    }
    player.open();
    QCOMPARE(qint64(player.length()), decoded.lengthMs());
}

// A one-frame file (26 ms, a click) plays: the player opens and measures
// it, sounds and reaches its end, from the start and after a seek.
void TestPlayer::oneFramePlays()
{
    const QString path = fixture("one_frame.mp3");
    const Decoded decoded = decodeWith(path, true, true);
    QCOMPARE(decoded.samplesPerRate, (std::map<long, qint64>{{44100, 1152}}));
    QVERIFY(*std::max_element(decoded.firstPart.begin(), decoded.firstPart.end()) > 1000);

    auto output = std::make_shared<ManualAudioOutput>();
    AudioFilePlayer player(output);
    player.setFileName(path);
    player.open();
    QCOMPARE(player.length(), 26);
    player.play();
    output->advance(100);
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), 26);
    QVERIFY2(output->peak > 0.03f, qPrintable(QString::number(output->peak)));

    output->peak = 0;
    player.seek(13);
    player.play();
    output->advance(100);
    QCOMPARE(player.mode(), MediaPlayer::Stopped);
    QCOMPARE(player.position(), 26);
    QVERIFY(output->peak > 0.03f);
}

void TestPlayer::mutatedFilesMatchTheDecoder()
{
    // Random damage of many kinds (fixed seed, so every run tries the same
    // files): the length is always what the decoder plays, and the player
    // plays to its end. Run with the sanitizers, this also shows that the
    // scan never reads outside what it has read from the file.
    std::vector<QByteArray> sources;
    for (const char *name : {"cbr.mp3", "vbr_xing.mp3", "id3v2_large.mp3", "mono8k.mp3", "ape_id3v1.mp3",
                             "cbr24k.mp3", "rate_change.mp3"})
        sources.push_back(readFixture(name));
    QRandomGenerator random(20240611);
    const auto below = [&](qsizetype n) { return n > 0 ? qsizetype(random.bounded(quint32(n))) : 0; };
    const auto junk = [&](qsizetype n) {
        QByteArray bytes(n, '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mutated.mp3"));
    // A tag header at the front that claims more than the file holds: the
    // player plays what follows it.
    const auto tagClaimsTooMuch = [](const QByteArray &bytes) {
        if (bytes.size() < 10 || !bytes.startsWith("ID3") || bytes[3] == '\xff' || bytes[4] == '\xff')
            return false;
        qint64 size = 0;
        for (int i = 6; i < 10; ++i) {
            if (bytes[i] & 0x80)
                return false;
            size = size << 7 | bytes[i];
        }
        return 10 + size + ((bytes[5] & 0x10) ? 10 : 0) > bytes.size();
    };
    const auto writeBehindHeader = [&](const QByteArray &bytes) {
        const QString behind = dir.filePath(QStringLiteral("behind.mp3"));
        return writeFile(behind, bytes.mid(10)) ? behind : QString();
    };
    int opened = 0;
    for (int round = 0; round < 120; ++round) {
        QByteArray bytes = sources[size_t(below(qsizetype(sources.size())))];
        const int kind = round % 10;
        switch (kind) {
        case 0: bytes.truncate(below(bytes.size())); break;
        case 1:
            for (int i = 0; i < 8; ++i)
                bytes[below(bytes.size())] = char(random.bounded(256));
            break;
        case 2: bytes.remove(below(bytes.size()), below(2000)); break;
        case 3: bytes.insert(below(bytes.size()), junk(below(600))); break;
        case 4: bytes.insert(below(bytes.size()), bytes.mid(below(bytes.size()), below(3000))); break;
        case 5: bytes += sources[size_t(below(qsizetype(sources.size())))]; break;
        case 6: // the ID3v2 header at the front, or a new one
            if (bytes.startsWith("ID3"))
                bytes.replace(3, 7, junk(7));
            else
                bytes.prepend(QByteArray("ID3\x04\x00", 5) + junk(5) + junk(64));
            break;
        case 7: bytes += apeBlock(quint32(below(bytes.size() + 64)), random.bounded(2) == 1, false); break;
        case 8: {
            const QByteArray body = "LYRICSBEGIN" + junk(below(40));
            bytes += body + QByteArray::number(body.size() + below(5) - 2).rightJustified(6, '0') + "LYRICS200";
            break;
        }
        default: bytes.truncate(below(700)); break;
        }
        QVERIFY(writeFile(path, bytes));
        const Decoded decoded = decodeAll(tagClaimsTooMuch(bytes) ? writeBehindHeader(bytes) : path);
        const MpegScan scan = scanMpegFile(path);
        QVERIFY2(playedPerRate(scan) == decoded.samplesPerRate,
                 qPrintable(QStringLiteral("round %1 (damage %2): %3 samples, the decoder plays %4")
                                .arg(round).arg(kind).arg(scan.playedSamples())
                                .arg(std::accumulate(decoded.samplesPerRate.begin(), decoded.samplesPerRate.end(),
                                                     qint64(0), [](qint64 sum, const auto &entry) {
                                                         return sum + entry.second;
                                                     }))));

        auto output = std::make_shared<ManualAudioOutput>();
        AudioFilePlayer player(output);
        player.setFileName(path);
        if (decoded.samplesPerRate.empty()) {
            QVERIFY_THROWS_EXCEPTION(PlayerError, player.open());
            continue;
        }
        player.open();
        ++opened;
        QCOMPARE(qint64(player.length()), decoded.lengthMs());
        player.seek(player.length() * 3 / 4);
        player.play();
        output->advance(player.length() / 4 + 200);
        QCOMPARE(player.mode(), MediaPlayer::Stopped);
        QCOMPARE(player.position(), player.length());
    }
    QVERIFY(opened > 30);
}

void TestPlayer::dummyDriverPlaysInRealTime()
{
    // The test runs with SDL_AUDIODRIVER=dummy, which allows one device:
    // both players sound through the shared output at the same time.
    auto source = std::make_unique<AudioFilePlayer>();
    auto preview = std::make_unique<AudioFilePlayer>();
    source->setFileName(fixture("cbr.mp3"));
    preview->setFileName(fixture("vbr_xing.mp3"));
    source->open();
    preview->open();
    source->play();
    preview->play();
    QCOMPARE(source->mode(), MediaPlayer::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(source->position() > 0 && preview->position() > 0, 10000);
    // Destroying a player while it sounds is safe; the other goes on.
    preview.reset();
    const int before = source->position();
    QTRY_VERIFY_WITH_TIMEOUT(source->position() > before || source->mode() == MediaPlayer::Stopped, 10000);
    source->pauseToggle();
    QCOMPARE(source->mode(), MediaPlayer::Paused);
    const int paused = source->position();
    QTest::qWait(100);
    QCOMPARE(source->position(), paused);
}

void TestPlayer::diskDriverWritesTheSound()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sound.raw"));
    const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    qputenv("SDL_DISKAUDIODELAY", "2");
    {
        AudioFilePlayer player(std::make_shared<SdlAudioOutput>());
        player.setFileName(fixture("cbr.mp3"));
        player.open();
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Stopped, 20000);
        QCOMPARE(player.position(), player.length());
    }
    qputenv("SDL_AUDIODRIVER", oldDriver);

    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Float stereo at 44.1 kHz: at least the track's length, and not silence.
    QVERIFY2(bytes.size() >= 1500 * 441 / 10 * 8, qPrintable(QString::number(bytes.size())));
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    float peak = 0;
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(float)); ++i)
        peak = qMax(peak, qAbs(samples[i]));
    QVERIFY2(peak > 0.1f, qPrintable(QString::number(peak)));
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "test_player.moc"
