#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <vector>

// What one pass over an MP3 file learns: how many samples the decoder will
// play out at each sample rate, and where the audio frames start, so that
// the decoder can seek without reading the file up to the target.
struct MpegScan
{
    // Samples per sample rate. A well-formed file has one entry; a stream
    // whose rate changes midway (two files joined) has more.
    std::map<long, qint64> samplesPerRate;
    // Byte offsets of audio frames 0, indexStep, 2 * indexStep, ... (frame 0
    // is the first frame that sounds: an Info/Xing frame is not counted).
    std::vector<qint64> frameIndex;
    qint64 indexStep = 1;
    // True when the fast walk could not vouch for the file and the decoder
    // itself went through it.
    bool byDecoder = false;
    // The byte just past the last audio frame: where the audio ends and the
    // tags at the end of the file, if any, begin.
    qint64 audioEnd = 0;

    qint64 totalSamples() const;
    // The length in milliseconds, rounded down: what the player reports.
    qint64 lengthMs() const;
};

// The exact count of what the player's decoder (libmpg123, set up by
// configureDecoder) plays out of the file, computed without decoding.
//
// Well-formed files (ID3v2 tags at the front, then frames back to back with
// one MPEG version, layer and sample rate, then APE/Lyrics3/ID3v1 tags at the
// end) are walked by reading frame headers in 1 MiB reads. Anything else,
// junk to resync over, a truncated frame, a change of format, a tag that
// claims more than the file holds or holds bytes that look like frames, a
// lone frame, is handed to libmpg123's own frame reader, which counts
// exactly what it will decode. Returns an empty scan when the file holds no
// MPEG audio at all; raises nothing, but an unreadable file gives an empty
// scan as well.
//
// ForSeeking keeps at most 16384 frame offsets, enough for the player to
// seek; EveryFrame keeps the offset of every frame (indexStep 1), for
// cutting at a frame boundary, at 8 bytes a frame (about 1.8 MB for 100
// minutes at 44.1 kHz).
enum class FrameIndex { ForSeeking, EveryFrame };
MpegScan scanMpegFile(const QString &path, FrameIndex index = FrameIndex::ForSeeking);

// The two ways of scanMpegFile on their own, for tests and the benchmark.
// The walk returns false when the file is not well-formed in the sense
// above; the decoder's count returns false when it finds no audio.
bool walkMpegFrames(const QString &path, MpegScan &scan, FrameIndex index = FrameIndex::ForSeeking);
bool countWithDecoder(const QString &path, MpegScan &scan, FrameIndex index = FrameIndex::ForSeeking);

// Sets up a libmpg123 handle the way the player decodes: 16-bit output at
// the stream's own rate and channel count (no resampling inside mpg123), no
// gapless trimming (the encoder's delay and padding are played, so length
// and positions follow the frames of the file, which is what a byte cutter
// works with), quiet, and an unlimited resync so junk in the middle of a file
// does not end playback.
struct mpg123_handle_struct;
bool configureDecoder(mpg123_handle_struct *handle);
// A new handle set up by configureDecoder; null when libmpg123 fails.
mpg123_handle_struct *newDecoder();
