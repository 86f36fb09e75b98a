// SPDX-License-Identifier: GPL-3.0-or-later
// Times AudioFilePlayer::open on a ~100 MB MP3 against `cat FILE >/dev/null`
// (the cost of reading the file once, page cache warm) and against a plain
// mpg123_scan, in the same run; then on damaged and junk files made from it,
// each against cat of the same file. See bench/README.md.

#include "bench/common/LongMp3.h"
#include "bench/common/Timing.h"
#include "player/AudioFilePlayer.h"
#include "player/AudioOutput.h"
#include "mpeg/MpegScan.h"

#include <QCoreApplication>

#include <mpg123.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Open never sounds, so the player needs no real output here.
class SilentOutput : public AudioOutput
{
public:
    void addVoice(AudioVoice *) override {}
    void removeVoice(AudioVoice *) override {}
};

// The seed fixes the sequence, so the same call yields the same bytes on each run.
QByteArray junk(qsizetype n, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(n, '\0');
    // Filled in whole 32-bit words: 3000 bytes take 750 of them. Where n is not a multiple of 4,
    // the last one to three bytes stay zero.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    return bytes;
}

// A file made from the clean one: `make` gets the clean bytes and writes the
// damaged file. Made once and reused, like the clean file.
struct Case
{
    const char *name;
    QString path;
    // Returns false when the file could not be written, which makes makeCase fail before the file
    // gets its final name.
    std::function<bool(const QByteArray &clean, QFile &out)> make;
};

bool makeCase(const Case &c, const QString &cleanPath)
{
    // Reuse goes by the path alone: after a change to a recipe below, the old file has to be
    // deleted or the bench keeps timing it.
    if (QFileInfo::exists(c.path))
        return true;
    QFile in(cleanPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray clean = in.readAll();
    // Written under another name and renamed at the end, so that an interrupted run leaves no
    // half-made file for the check above to accept. A leftover ".part" is truncated by the next
    // attempt.
    QFile out(c.path + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !c.make(clean, out))
        return false;
    out.close();
    return QFile::rename(c.path + QStringLiteral(".part"), c.path);
}

// The clean bytes with `burst` bytes of junk after every `every` bytes.
bool withBursts(const QByteArray &clean, QFile &out, qint64 every, qint64 burst, quint32 seed)
{
    // With 101,000,000 clean bytes and `every` at 10 MiB (10,485,760), this writes ten pieces, the
    // last one shorter, with nine bursts between them.
    for (qint64 at = 0; at < clean.size(); at += every) {
        if (out.write(clean.constData() + at, qMin(every, clean.size() - at)) < 0)
            return false;
        // Junk goes only between pieces, never after the last, and the rising seed makes each
        // burst different. With `every` just above half the size there are two pieces, hence
        // exactly one burst.
        if (at + every < clean.size() && out.write(junk(burst, seed++)) != burst)
            return false;
    }
    return true;
}

// The first four ignore the clean bytes and the last four are derived from them. The order here is
// the order of the report.
std::vector<Case> damagedCases()
{
    const QString dir = QStringLiteral("/tmp/parvane-open-bench-");
    return {
        {"random bytes, 64 MiB", dir + QStringLiteral("random.mp3"),
         [](const QByteArray &, QFile &out) { return out.write(junk(64 << 20, 1)) == (64 << 20); }},
        {"0xff bytes (erased media), 64 MiB", dir + QStringLiteral("erased.mp3"),
         [](const QByteArray &, QFile &out) { return out.write(QByteArray(64 << 20, '\xff')) == (64 << 20); }},
        {"zeros, 64 MiB (written, not a hole)", dir + QStringLiteral("zeros.mp3"),
         [](const QByteArray &, QFile &out) { return out.write(QByteArray(64 << 20, '\0')) == (64 << 20); }},
        {"2 GiB hole of zeros, 1 MiB random tail", dir + QStringLiteral("hole.mp3"),
         [](const QByteArray &, QFile &out) {
             // Growing the file by resize writes no data for the first 2 GiB, which stays a hole
             // where the file system supports it. The widening to qint64 comes before the shift
             // because 2 << 30 does not fit in an int.
             return out.resize(qint64(2) << 30) && out.seek(qint64(2) << 30) && out.write(junk(1 << 20, 2)) == (1 << 20);
         }},
        {"audio with 1 MiB of junk every 10 MiB", dir + QStringLiteral("junk-blocks.mp3"),
         [](const QByteArray &clean, QFile &out) { return withBursts(clean, out, 10 << 20, 1 << 20, 3); }},
        {"audio with 3000 bytes of junk every 1 MiB", dir + QStringLiteral("junk-bursts.mp3"),
         [](const QByteArray &clean, QFile &out) { return withBursts(clean, out, 1 << 20, 3000, 4); }},
        {"audio with one burst of 3000 bytes of junk", dir + QStringLiteral("junk-one.mp3"),
         [](const QByteArray &clean, QFile &out) { return withBursts(clean, out, clean.size() / 2 + 77, 3000, 5); }},
        {"audio cut off mid-frame", dir + QStringLiteral("truncated.mp3"),
         [](const QByteArray &clean, QFile &out) { return out.write(clean.left(clean.size() - 100)) > 0; }},
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
    // The option is removed together with its value, so that the first argument left is the path.
    // A value that is no number reads as 0 and becomes one round.
    if (const int i = args.indexOf(QStringLiteral("--rounds")); i >= 0 && i + 1 < args.size()) {
        rounds = qMax(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    const QString path = args.value(0, QStringLiteral("/tmp/parvane-open-length-bench.mp3"));
    if (!makeLongMp3(path))
        return 1;
    std::printf("file: %s, %lld bytes\n", qPrintable(path), QFileInfo(path).size());

    // Warm the page cache, and learn the reference length.
    run(QStringLiteral("cat"), {path}, QProcess::nullDevice());
    qint64 scanSamples = 0;
    // A new handle for each call, so no index from an earlier round shortens the scan. The length
    // is asked for after the scan, when it rests on the frames found and not on an estimate.
    auto mpg123Scan = [&] {
        mpg123_handle *h = mpg123_new(nullptr, nullptr);
        configureDecoder(h);
        mpg123_open(h, QFile::encodeName(path).constData());
        mpg123_scan(h);
        scanSamples = mpg123_length(h);
        mpg123_close(h);
        mpg123_delete(h);
    };

    std::vector<double> cat, open, walk, decoderCount, scan;
    qint32 lengthMs = 0;
    for (int round = 0; round < rounds; ++round) {
        cat.push_back(seconds([&] { run(QStringLiteral("cat"), {path}, QProcess::nullDevice()); }));
        // Building and destroying the player count towards the time of open, as starting the
        // process counts towards that of cat.
        open.push_back(seconds([&] {
            AudioFilePlayer player(std::make_shared<SilentOutput>());
            player.setFileName(path);
            player.open();
            lengthMs = player.length();
        }));
        // A fresh one each round, made outside the timed work; the walk gets it first, then
        // countWithDecoder.
        MpegScan s;
        walk.push_back(seconds([&] { walkMpegFrames(path, s); }));
        decoderCount.push_back(seconds([&] { countWithDecoder(path, s); }));
        scan.push_back(seconds(mpg123Scan));
        std::printf("round %d: cat %.3f s, open %.3f s (walk %.3f s), decoder's reader %.3f s, mpg123_scan %.3f s\n",
                    round + 1, cat.back(), open.back(), walk.back(), decoderCount.back(), scan.back());
    }
    // Samples to milliseconds at the 44100 Hz that makeLongMp3 asks of sox, rounded down:
    // 4,410,100 samples give 100,002 ms.
    const qint64 scanMs = scanSamples * 1000 / 44100;
    std::printf("length: open %d ms, mpg123_scan %lld ms (%s)\n", lengthMs, scanMs,
                lengthMs == scanMs ? "same" : "DIFFERENT");
    const double c = median(cat);
    std::printf("medians: cat %.3f s, open %.3f s, walk %.3f s, decoder's reader %.3f s, mpg123_scan %.3f s\n", c,
                median(open), median(walk), median(decoderCount), median(scan));
    // Ratios of the medians, not medians of each round's ratios: cat at 0.020 s and open at 0.050
    // s print 2.50x.
    std::printf("ratios to cat: open %.2fx, walk %.2fx, decoder's reader %.2fx, mpg123_scan %.2fx\n",
                median(open) / c, median(walk) / c, median(decoderCount) / c, median(scan) / c);

    // Damaged and junk files: open, which refuses some, against cat of the
    // same file.
    std::printf("\ndamaged and junk files (%d rounds, medians):\n", rounds);
    for (const Case &c : damagedCases()) {
        if (!makeCase(c, path)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(c.path));
            return 1;
        }
        // Untimed, so that the first timed round also finds the file in the page cache, even when
        // it was made by an earlier run.
        run(QStringLiteral("cat"), {c.path}, QProcess::nullDevice());
        std::vector<double> catTimes, openTimes;
        QString result;
        for (int round = 0; round < rounds; ++round) {
            catTimes.push_back(seconds([&] { run(QStringLiteral("cat"), {c.path}, QProcess::nullDevice()); }));
            openTimes.push_back(seconds([&] {
                AudioFilePlayer player(std::make_shared<SilentOutput>());
                player.setFileName(c.path);
                // Caught inside the timed work: a refusal is a valid outcome here, and the time
                // taken to reach it is what gets measured.
                try {
                    player.open();
                    result = QStringLiteral("%1 ms").arg(player.length());
                } catch (const PlayerError &) {
                    result = QStringLiteral("refused");
                }
            }));
        }
        const double catMedian = median(catTimes);
        std::printf("  %-45s %11lld bytes: cat %.3f s, open %.3f s (%.2fx), %s\n", c.name,
                    QFileInfo(c.path).size(), catMedian, median(openTimes), median(openTimes) / catMedian,
                    qPrintable(result));
    }
    // Only the clean file's length decides between 0 and 2; the damaged files are reported but not
    // judged. Status 1 means that a file could not be made.
    return lengthMs == scanMs ? 0 : 2;
}
