// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/FileDescriptor.h"
#include "mpeg/MpegDecoder.h"
#include "mpeg/MpegHeader.h"
#include "mpeg/MpegStream.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

#include <sys/stat.h>

// What one pass over an MP3 file learns: how many samples the decoder will
// play out at each sample rate, and where the audio frames start, so that
// the decoder can seek without reading the file up to the target.
struct MpegScan
{
    // Samples per sample rate. A well-formed file has one entry; a stream
    // whose rate changes midway (two files joined) has more.
    std::map<long, qint64> samplesPerRate;
    // The samples of every frame, when all hold as many (one MPEG version
    // and layer); 0 when they differ.
    int samplesPerFrame = 0;
    // Stretches of the file that the decoder is not shown, in file order:
    // the header of an ID3v2 tag that claims more than the file holds (the
    // decoder would skip the claimed size and miss the audio behind it), and
    // junk too large for the decoder to resync through quickly. The decoder
    // reads the rest as one stream (MpegStream).
    std::vector<ByteRange> skipped;
    // Positions in that stream of audio frames 0, indexStep, 2 * indexStep,
    // ... (frame 0 is the first frame that sounds: an Info/Xing frame is not
    // counted).
    std::vector<qint64> frameIndex;
    qint64 indexStep = 1;
    // True when the fast walk could not vouch for the file and the decoder
    // itself went through it.
    bool byDecoder = false;
    // The audio is one frame alone (a click, the smallest piece a cut by
    // time makes). libmpg123 confirms a first frame by the frame header that
    // follows it, which a lone frame does not have: a decoder of this file
    // is set up not to look for one (playbackSettings).
    bool loneFrame = false;
    // The audio starts with free-format frames: frames that state no bit
    // rate, so that their length is known only from where the next one
    // starts. libmpg123 counts and plays some; nothing here cuts them. With
    // no samples, the scan could not read them at all.
    bool freeFormat = false;
    // The position in that stream just past the last audio frame: where the
    // audio ends and the tags at the end of the file, if any, begin. Set by
    // the walk, and by the decoder's count when every frame is indexed.
    qint64 audioEnd = 0;
    // The Info/Xing frame in front of the audio, when there is one, and
    // where it starts in the file.
    std::optional<InfoTag> info;
    qint64 infoStart = -1;
    // What a gapless decoder (the player's: libmpg123 with MPG123_GAPLESS,
    // as ffmpeg does too) leaves out of the samples above: at the start the
    // encoder's delay and its own, at the end the padding, as the Info
    // frame's LAME tag says; none without one, and none in a stream of more
    // than one format (whose Info frame speaks for its first part only, and
    // which the player plays whole).
    qint64 droppedAtStart = 0;
    qint64 droppedAtEnd = 0;
    // The walk stopped where it was asked to (scanMpegFileUntil): the frames
    // above are those up to there, their samples and index; audioEnd is
    // where the tags at the end begin; droppedAtEnd is not known.
    bool partial = false;

    // The file offset of a position in the stream the decoder reads: the
    // same number when nothing is skipped.
    qint64 fileOffset(qint64 streamPosition) const;
    // Sets droppedAtStart and droppedAtEnd from the Info frame and the
    // samples counted.
    void setDropped();

    // One sample rate, and every frame as many samples.
    bool oneFormat() const { return samplesPerRate.size() == 1 && samplesPerFrame > 0; }
    // Every sample the frames decode to.
    qint64 totalSamples() const;
    // Those a gapless decoder plays.
    qint64 playedSamples() const { return totalSamples() - droppedAtStart - droppedAtEnd; }
    // The length of what a gapless decoder plays, in milliseconds, rounded
    // down: what the player and --length report.
    qint64 lengthMs() const;
};

// Why a scan found no audio, for a message: "it holds no MPEG audio that
// can be played", or that it is a free-format stream the scan could not
// read.
QString noAudioText(const MpegScan &scan);

// Why a scanned file cannot be cut at a time or at its frames, for a
// message: that it holds no audio, or is a free-format stream; empty when
// it can be.
QString uncuttableText(const MpegScan &scan);

// The exact count of what the player's decoder (libmpg123, set up by
// playbackSettings) plays out of the file, computed without decoding.
//
// Well-formed files (ID3v2 tags at the front, then frames back to back with
// one MPEG version, layer and sample rate, then APE/Lyrics3/ID3v1 tags at the
// end) are walked by reading frame headers in 1 MiB reads; a single frame
// that fills the audio from its start to its end is such a file too
// (loneFrame). Anything else, junk to resync over, a truncated frame, a
// change of format, a tag that claims more than the audio holds or holds
// bytes that look like frames, is handed to libmpg123's own frame reader,
// which counts exactly what it will decode.
//
// libmpg123 resyncs over junk a byte at a time, some hundred times slower
// than reading: tens of megabytes of junk would hold up the open for tens of
// seconds, and in a large enough stretch of junk it finds and plays frames
// that are not there. So before the decoder counts, the stretches
// that hold no run of frames are found (findJunk); when they are more than
// that share, they are skipped, and when the file holds no run of frames at
// all, it is not MPEG audio and the scan is empty.
//
// Returns an empty scan when the file holds no MPEG audio; raises nothing,
// but an unreadable file gives an empty scan as well.
//
// ForSeeking keeps at most 16384 frame positions, enough for the player to
// seek; EveryFrame keeps the position of every frame (indexStep 1), for
// cutting at a frame boundary, at 8 bytes a frame (about 1.8 MB for 100
// minutes at 44.1 kHz).
enum class FrameIndex { ForSeeking, EveryFrame };
// The frame positions that ForSeeking keeps at most.
inline constexpr qint64 kSeekIndexEntries = 16384;
MpegScan scanMpegFile(const QString &path, FrameIndex index = FrameIndex::ForSeeking);

// scanMpegFile of a well-formed file (one the walk vouches for) that stops
// `framesWalkedAhead` frames past the one that holds sample `played` (in
// milliseconds when inMilliseconds) of what a gapless decoder plays, for a
// cut that reads the frames behind it itself; the scan is then `partial`.
// Any other file is scanned in full, and one whose audio ends before that
// place as well. Every frame is indexed.
struct MpegFile;
MpegScan scanMpegFileUntil(const MpegFile &file, qint64 played, bool inMilliseconds, qint64 framesWalkedAhead);

// A file opened for reading and sized once: the scan reads it through this
// descriptor, and a player then decodes through the same one.
struct MpegFile
{
    FileDescriptor fd;
    qint64 size = -1; // at opening
    struct stat info = {}; // as fstat found it at opening: a change since is seen

    // Open, and a regular file.
    bool isOpen() const { return fd.isOpen(); }
};
// Opens path for reading. Only a regular file is opened: a folder, a device
// or a pipe (which is not waited on) gives a file that is not open, whose
// `info` then says what it is (st_mode 0 when it could not be opened at all,
// errno telling why).
MpegFile openMpegFile(const QString &path);
// scanMpegFile of a file opened by openMpegFile; an unopened one gives an
// empty scan.
MpegScan scanMpegFile(const MpegFile &file, FrameIndex index = FrameIndex::ForSeeking);

// The steps of scanMpegFile on their own, for tests and the benchmark.
// The walk returns false when the file is not well-formed in the sense
// above. findJunk sets scan.skipped and returns false when the file holds
// much junk and no run of frames. The decoder's count reads the file less
// scan.skipped, and returns false when it finds no audio there.
bool walkMpegFrames(const QString &path, MpegScan &scan, FrameIndex index = FrameIndex::ForSeeking);
bool findJunk(const QString &path, MpegScan &scan);
bool countWithDecoder(const QString &path, MpegScan &scan, FrameIndex index = FrameIndex::ForSeeking);

// How a player decodes what the scan found, so that it plays what
// playedSamples counts: gapless for a stream of one format (the LAME tag's
// delay and padding left out, as droppedAtStart and droppedAtEnd say; any
// other stream is played whole), a lone frame without the look for a header
// behind it, and the frame positions found, for seeking.
DecoderSettings playbackSettings(const MpegScan &scan);
