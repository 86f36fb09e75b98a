#include "batch/FrameCut.h"

#include "player/MpegScan.h"

#include <QRegularExpression>

std::optional<qint64> parseTimeMs(const QString &text)
{
    // Digit counts are bounded so that no time can overflow the arithmetic
    // that places it in a file.
    // \z, not $: a $ also matches before a line break that ends the text.
    static const QRegularExpression milliseconds(QStringLiteral("^[0-9]{1,12}\\z"));
    static const QRegularExpression clock(
        QStringLiteral("^(?:([0-9]{1,6}):)?([0-9]{1,6}):([0-9]{2})(?:\\.([0-9]{1,3}))?\\z"));

    if (milliseconds.match(text).hasMatch())
        return text.toLongLong();
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hasHours = m.hasCaptured(1);
    const qint64 hours = hasHours ? m.captured(1).toLongLong() : 0;
    const qint64 minutes = m.captured(2).toLongLong();
    const qint64 seconds = m.captured(3).toLongLong();
    if (seconds >= 60 || (hasHours && (minutes >= 60 || m.captured(2).size() > 2)))
        return std::nullopt;
    // ".5" is half a second: the fraction is padded to milliseconds.
    const qint64 fraction = m.hasCaptured(4) ? m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong() : 0;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
}

FrameCut cutAtFrames(const MpegScan &scan, qint64 fromMs, qint64 toMs)
{
    FrameCut cut;
    const qint64 frames = qint64(scan.frameIndex.size());
    const qint64 samples = scan.totalSamples();
    if (samples == 0) {
        cut.problem = QStringLiteral("it holds no MPEG audio");
        return cut;
    }
    // A time names a frame only when every frame plays the same number of
    // samples at the same rate; a stream joined from files of different
    // formats has no such single clock.
    if (scan.samplesPerRate.size() != 1 || scan.indexStep != 1 || frames == 0 || samples % frames != 0) {
        cut.problem = QStringLiteral("its audio changes format partway, so a time cannot be placed on a frame");
        return cut;
    }
    const qint64 rate = scan.samplesPerRate.begin()->first;
    const qint64 samplesPerFrame = samples / frames;
    const qint64 lengthMs = scan.lengthMs();
    if (fromMs >= lengthMs) {
        cut.problem = QStringLiteral("%1 ms is at or past the end of the audio (%2 ms)").arg(fromMs).arg(lengthMs);
        return cut;
    }

    // The frame that plays at a time holds the sample the player is at then.
    const auto frameAt = [&](qint64 ms) { return ms * rate / 1000 / samplesPerFrame; };
    const qint64 first = frameAt(fromMs);
    const qint64 last = toMs >= lengthMs ? frames : frameAt(toMs);
    if (last <= first) {
        cut.problem = QStringLiteral("%1 ms and %2 ms fall in the same frame, so the piece would hold no frame")
                          .arg(fromMs)
                          .arg(toMs);
        return cut;
    }
    // The scan counts in the stream the decoder reads; the cut is of the file.
    cut.start = first == 0 ? 0 : scan.fileOffset(scan.frameIndex[size_t(first)]);
    cut.end = scan.fileOffset(last == frames ? scan.audioEnd : scan.frameIndex[size_t(last)]);
    return cut;
}
