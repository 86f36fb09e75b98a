// Times AudioFilePlayer::open on a ~100 MB MP3 against `cat FILE >/dev/null`
// (the cost of reading the file once, page cache warm) and against a plain
// mpg123_scan, in the same run. See bench/README.md.

#include "bench/common/LongMp3.h"
#include "playback/AudioFilePlayer.h"
#include "playback/AudioOutput.h"
#include "playback/MpegScan.h"

#include <QCoreApplication>

#include <mpg123.h>

namespace {

// Open never sounds, so the player needs no real output here.
class SilentOutput : public AudioOutput
{
public:
    void addVoice(AudioVoice *) override {}
    void removeVoice(AudioVoice *) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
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
        open.push_back(seconds([&] {
            AudioFilePlayer player(std::make_shared<SilentOutput>());
            player.setFileName(path);
            player.open();
            lengthMs = player.length();
        }));
        MpegScan s;
        walk.push_back(seconds([&] { walkMpegFrames(path, s); }));
        decoderCount.push_back(seconds([&] { countWithDecoder(path, s); }));
        scan.push_back(seconds(mpg123Scan));
        std::printf("round %d: cat %.3f s, open %.3f s (walk %.3f s), decoder's reader %.3f s, mpg123_scan %.3f s\n",
                    round + 1, cat.back(), open.back(), walk.back(), decoderCount.back(), scan.back());
    }
    const qint64 scanMs = scanSamples * 1000 / 44100;
    std::printf("length: open %d ms, mpg123_scan %lld ms (%s)\n", lengthMs, scanMs,
                lengthMs == scanMs ? "same" : "DIFFERENT");
    const double c = median(cat);
    std::printf("medians: cat %.3f s, open %.3f s, walk %.3f s, decoder's reader %.3f s, mpg123_scan %.3f s\n", c,
                median(open), median(walk), median(decoderCount), median(scan));
    std::printf("ratios to cat: open %.2fx, walk %.2fx, decoder's reader %.2fx, mpg123_scan %.2fx\n",
                median(open) / c, median(walk) / c, median(decoderCount) / c, median(scan) / c);
    return lengthMs == scanMs ? 0 : 2;
}
