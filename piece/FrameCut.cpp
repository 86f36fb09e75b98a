// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/FrameCut.h"
#include "base/FileRead.h"

#include "base/Text.h"
#include "mpeg/InfoFrame.h"
#include "mpeg/MpegScan.h"
#include "piece/SourceFrames.h"

#include <cerrno>
#include <limits>
#include <optional>

#include <unistd.h>

FrameCut cutAtFrames(const MpegScan &scan, const TrackTime &fromPlace, const TrackTime &toPlace)
{
    FrameCut cut;
    const qint64 frames = qint64(scan.frameIndex.size());
    const qint64 samples = scan.totalSamples();
    if (samples == 0 || scan.freeFormat) {
        cut.problem = scan.freeFormat ? uncuttableText(scan) : QStringLiteral("it holds no MPEG audio");
        return cut;
    }
    // A place names a frame only when every frame plays the same number of
    // samples at the same rate; a stream joined from files of different
    // formats has no such single clock.
    if (scan.samplesPerRate.size() != 1 || scan.indexStep != 1 || frames == 0 || samples % frames != 0) {
        cut.problem = QStringLiteral("its audio changes format partway, so a time cannot be placed on a frame");
        return cut;
    }
    const qint64 rate = scan.samplesPerRate.begin()->first;
    const qint64 samplesPerFrame = samples / frames;
    const qint64 from = fromPlace.toSamples(rate);
    const qint64 to = toPlace.toSamples(rate);
    // A time is held to the length in whole milliseconds, as --length gives
    // it; a count of samples to the samples.
    const qint64 lengthMs = samples * 1000 / rate;
    const auto atOrPastEnd = [&](const TrackTime &place, qint64 sample) {
        return place.unit == TrackTime::Unit::Microseconds ? place.value >= lengthMs * 1000 : sample >= samples;
    };
    if (atOrPastEnd(fromPlace, from)) {
        cut.problem = QStringLiteral("%1 is at or past the end of the audio (%2 ms)")
                          .arg(fromPlace.text())
                          .arg(lengthMs);
        return cut;
    }

    // The frame that plays at a place holds the sample the player is at then.
    const qint64 first = from / samplesPerFrame;
    const qint64 last = atOrPastEnd(toPlace, to) ? frames : to / samplesPerFrame;
    if (to < from && !atOrPastEnd(toPlace, to)) {
        cut.problem = backwardsRangeText(fromPlace, toPlace, rate);
        return cut;
    }
    if (last <= first) {
        cut.problem = QStringLiteral("%1 and %2 fall in the same frame, so the piece would hold no frame")
                          .arg(fromPlace.text(), toPlace.text());
        return cut;
    }
    // The scan counts in the stream the decoder reads; the cut is of the file.
    cut.firstFrame = first;
    cut.endFrame = last;
    cut.fromSample = first * samplesPerFrame;
    cut.toSample = last * samplesPerFrame;
    cut.rate = long(rate);
    cut.start = first == 0 ? 0 : scan.fileOffset(scan.frameIndex[size_t(first)]);
    cut.end = scan.fileOffset(last == frames ? scan.audioEnd : scan.frameIndex[size_t(last)]);
    return cut;
}

FrameCut cutPlacesAtFrames(const MpegScan &scan, const TrackTime &fromPlace, const TrackTime &toPlace)
{
    if (scan.samplesPerRate.size() != 1 || scan.freeFormat)
        return cutAtFrames(scan, fromPlace, toPlace); // which says why it cannot cut
    const qint64 rate = scan.samplesPerRate.begin()->first;
    const qint64 played = scan.playedSamples();
    // A time is held to the length in whole milliseconds, as --length gives
    // it; a count of samples to the samples.
    const qint64 lengthMs = played * 1000 / rate;
    const auto atOrPastEnd = [&](const TrackTime &place) {
        return place.unit == TrackTime::Unit::Microseconds ? place.value >= lengthMs * 1000 : place.value >= played;
    };
    if (atOrPastEnd(fromPlace)) {
        FrameCut cut;
        cut.problem = QStringLiteral("%1 is at or past the end of the audio (%2 ms)").arg(fromPlace.text()).arg(lengthMs);
        return cut;
    }
    // Past every sample the frames hold: cutAtFrames then takes the last
    // frame too.
    constexpr qint64 kPastTheEnd = std::numeric_limits<qint64>::max() / 4;
    return cutAtFrames(scan, fromPlace, atOrPastEnd(toPlace) ? TrackTime{kPastTheEnd, TrackTime::Unit::Samples} : toPlace);
}

namespace {

// All n bytes at pos of the file, or the system's error.
std::optional<QString> readAt(int fd, qint64 pos, char *data, qint64 n)
{
    if (const int error = readAll(fd, pos, data, n); error != 0)
        return error == ReadEnded ? QStringLiteral("the file has become shorter") : systemErrorText(error);
    return std::nullopt;
}

} // namespace

WholeFramePiece wholeFramePiece(const MpegFile &file, const MpegScan &scan, const FrameCut &cut)
{
    WholeFramePiece piece;
    const int fd = file.fd.get();
    // The bytes of the cut as they stand: what a piece without an Info
    // frame of its own is.
    const auto asTheyStand = [&] {
        piece.layout = PieceLayout();
        piece.layout.audio = {ByteRange{cut.start, cut.end - cut.start}};
        return piece;
    };
    const qint64 count = qint64(scan.frameIndex.size());
    const qint64 frames = cut.endFrame - cut.firstFrame;
    if (frames <= 0 || cut.endFrame > count || scan.indexStep != 1)
        return asTheyStand();

    SourceBytes in(fd);
    SourceFrames sourceFrames(scan, in);
    errno = 0;
    const std::optional<SourceFrame> first = sourceFrames.at(cut.firstFrame);
    if (!first) {
        piece.problem = errno ? systemErrorText(errno) : QStringLiteral("the file has become shorter");
        return piece;
    }
    if (first->header.layer != 3)
        return asTheyStand();
    // The walk vouches for one format; frames the decoder found may change
    // it, and then one Info frame cannot speak for them all.
    if (scan.byDecoder) {
        for (qint64 j = cut.firstFrame + 1; j < cut.endFrame; ++j) {
            errno = 0;
            const std::optional<SourceFrame> f = sourceFrames.at(j);
            if (!f) {
                piece.problem = errno ? systemErrorText(errno) : QStringLiteral("the file has become shorter");
                return piece;
            }
            if (!f->header.sameFormat(first->header))
                return asTheyStand();
        }
    }

    const auto frameStart = [&](qint64 j) {
        return scan.fileOffset(j < count ? scan.frameIndex[size_t(j)] : scan.audioEnd);
    };
    const qint64 audioStart = frameStart(cut.firstFrame);
    const qint64 audioEnd = cut.end;
    // Frames of one bitrate differ in size by the padding byte at most.
    qint64 smallest = std::numeric_limits<qint64>::max();
    qint64 largest = 0;
    for (qint64 j = cut.firstFrame; j < cut.endFrame; ++j) {
        const qint64 size = (j + 1 < cut.endFrame ? frameStart(j + 1) : audioEnd) - frameStart(j);
        smallest = qMin(smallest, size);
        largest = qMax(largest, size);
    }

    // What the piece states of its ends. Nothing is added to the frames, so
    // nothing more is said than holds: the encoder's delay stands at the
    // start of the source alone, and its padding at the end alone. A
    // gapless decoder (libmpg123, ffmpeg) drops its own delay of 529
    // samples at the start of every piece besides: in a piece from
    // further in, those are where the decoder settles without the frame
    // before (whose overlap, and perhaps whose borrowed bytes, the piece
    // lacks) and would play as a click, so played one after another the
    // pieces leave out those samples at each border rather than sound it.
    const std::optional<InfoTag> &info = scan.info;
    const bool lame = info && info->hasLameTag;
    InfoFrameFields fields;
    fields.audio = first->header;
    fields.vbr = largest - smallest > 1;
    fields.frames = quint32(frames);
    fields.audioBytes = audioEnd - audioStart;
    fields.frameStart = [&](quint32 i) { return frameStart(cut.firstFrame + qint64(i)) - audioStart; };
    fields.delay = lame && cut.firstFrame == 0 ? info->delay : 0;
    fields.padding = lame && cut.endFrame == count ? info->padding : 0;
    if (lame)
        fields.sourceLameTag = info->lameTag;
    if (info && info->quality)
        fields.quality = *info->quality;
    if (frames > 0xffffffffLL)
        return asTheyStand();
    piece.layout.infoFrame = makeInfoFrame(fields);
    if (piece.layout.infoFrame.isEmpty())
        return asTheyStand();

    if (cut.firstFrame == 0 && audioStart > 0) {
        // What stands in front of the audio, less the source's Info frame
        // and what the decoder is not shown there (a VBRI frame, a tag
        // header that claims too much).
        const qint64 frontEnd = info && scan.infoStart >= 0 ? scan.infoStart : audioStart;
        QByteArray before(frontEnd, '\0');
        if (std::optional<QString> error = readAt(fd, 0, before.data(), frontEnd)) {
            piece.problem = *error;
            return piece;
        }
        qint64 kept = 0;
        for (const ByteRange &hidden : scan.skipped) {
            if (hidden.start >= frontEnd)
                break;
            piece.layout.front += before.mid(kept, hidden.start - kept);
            kept = qMin(frontEnd, hidden.start + hidden.length);
        }
        piece.layout.front += before.mid(kept);
    }
    piece.layout.audio = {ByteRange{audioStart, audioEnd - audioStart}};
    return piece;
}

int firstFrameLayer(const MpegFile &file, const MpegScan &scan)
{
    if (!file.isOpen() || scan.frameIndex.empty())
        return 0;
    SourceBytes in(file.fd.get());
    SourceFrames frames(scan, in);
    const std::optional<SourceFrame> first = frames.at(0);
    return first ? first->header.layer : 0;
}

QString layerName(int layer)
{
    return layer == 1 ? QStringLiteral("I") : layer == 2 ? QStringLiteral("II") : QStringLiteral("III");
}

PieceLayout standAloneFramePiece(const MpegScan &scan, qint64 fileSize, const FrameCut &cut, const QByteArray &front,
                                 const QByteArray &backAtEnd)
{
    PieceLayout layout;
    const qint64 count = qint64(scan.frameIndex.size());
    if (cut.endFrame <= cut.firstFrame || cut.endFrame > count || scan.indexStep != 1)
        return layout;
    const bool toTheEnd = cut.endFrame == count;
    layout.front = front;
    layout.audio = fileRanges(scan, scan.frameIndex[size_t(cut.firstFrame)],
                              toTheEnd ? scan.audioEnd : scan.frameIndex[size_t(cut.endFrame)], fileSize);
    if (toTheEnd)
        layout.back = backAtEnd;
    return layout;
}
