// SPDX-License-Identifier: GPL-3.0-or-later
// Times one seek of AudioFilePlayer on a ~100 MB MP3, as a drag of the
// position bar makes them: the call on the window's thread, and the time
// until the first sound from the new place is decoded and ready to play.
// The reference, in the same run, is libmpg123 on its own: mpg123_seek on a
// handle that has indexed the whole file, then decoding one frame. See
// bench/README.md.

#include "bench/common/LongMp3.h"
#include "bench/common/Timing.h"
#include "player/AudioFilePlayer.h"
#include "player/AudioOutput.h"
#include "mpeg/MpegScan.h"

#include <QCoreApplication>

#include <mpg123.h>

#include <cstdio>

namespace {

// An output that never pulls: it only holds the voice, so the benchmark can
// wait for the sound that the voice has ready.
class HoldingOutput : public AudioOutput
{
public:
    void addVoice(AudioVoice *voice) override { m_voice = voice; }
    void removeVoice(AudioVoice *) override { m_voice = nullptr; }
    void waitForSound(int frames)
    {
        if (m_voice)
            m_voice->waitForFrames(frames);
    }

private:
    AudioVoice *m_voice = nullptr;
};

void report(const char *what, const std::vector<double> &v)
{
    std::printf("%-44s median %7.3f ms, worst %7.3f ms\n", what, median(v) * 1e3, slowest(v) * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int seeks = 500;
    if (const int i = args.indexOf(QStringLiteral("--seeks")); i >= 0 && i + 1 < args.size()) {
        seeks = qMax(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    const QString path = args.value(0, QStringLiteral("/tmp/parvane-open-length-bench.mp3"));
    if (!makeLongMp3(path))
        return 1;
    run(QStringLiteral("cat"), {path}, QProcess::nullDevice()); // page cache warm
    std::printf("file: %s, %lld bytes, %d seeks\n", qPrintable(path), QFileInfo(path).size(), seeks);

    auto output = std::make_shared<HoldingOutput>();
    AudioFilePlayer player(output);
    player.setFileName(path);
    player.open();
    const qint32 length = player.length();

    mpg123_handle *bare = newDecoder();
    if (!bare || mpg123_open(bare, QFile::encodeName(path).constData()) != MPG123_OK || mpg123_scan(bare) != MPG123_OK) {
        std::fprintf(stderr, "libmpg123 cannot open %s\n", qPrintable(path));
        return 1;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(bare, &rate, &channels, &encoding);

    // Spread over the whole track, in an order that jumps about, the way a
    // fast drag and single clicks on the bar do.
    std::vector<qint32> targets;
    for (int i = 0; i < seeks; ++i)
        targets.push_back(qint32((qint64(i) * 7919 % seeks * 2 + 1) * length / (2 * qint64(seeks))));

    std::vector<double> call, ready, reference;
    for (const qint32 target : targets) {
        QElapsedTimer timer;
        timer.start();
        player.seek(target);
        call.push_back(double(timer.nsecsElapsed()) / 1e9);
        player.play();
        output->waitForSound(1024);
        ready.push_back(double(timer.nsecsElapsed()) / 1e9);
        player.stop();

        reference.push_back(seconds([&] {
            off_t frameNumber = 0;
            unsigned char *audio = nullptr;
            size_t bytes = 0;
            mpg123_seek(bare, off_t(qint64(target) * rate / 1000), SEEK_SET);
            mpg123_decode_frame(bare, &frameNumber, &audio, &bytes);
        }));
    }
    mpg123_close(bare);
    mpg123_delete(bare);

    std::printf("track: %d ms\n", length);
    report("seek call (window thread)", call);
    report("seek until the first sound is ready", ready);
    report("reference: mpg123_seek + one frame", reference);
    std::printf("ratio ready/reference: median %.2fx, worst %.2fx\n", median(ready) / median(reference),
                slowest(ready) / slowest(reference));
    return 0;
}
