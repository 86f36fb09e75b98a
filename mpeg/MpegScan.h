// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/FileDescriptor.h"
#include "mpeg/MpegHeader.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

#include <sys/stat.h>

// A stretch of a file: its first byte and how many bytes it holds.
struct ByteRange
{
    qint64 start = 0;
    qint64 length = 0;
    bool operator==(const ByteRange &other) const = default;
};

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
    // is set up not to look for one (loneFrameDecoding).
    bool loneFrame = false;
    // The position in that stream just past the last audio frame: where the
    // audio ends and the tags at the end of the file, if any, begin. Set by
    // the walk, and by the decoder's count when every frame is indexed.
    qint64 audioEnd = 0;
    // The Info/Xing frame in front of the audio, when there is one.
    std::optional<InfoTag> info;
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

// The exact count of what the player's decoder (libmpg123, set up by
// configureDecoder) plays out of the file, computed without decoding.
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
MpegScan scanMpegFile(const QString &path, FrameIndex index = FrameIndex::ForSeeking);

// scanMpegFile of a well-formed file (one the walk vouches for) that stops
// `framesPast` frames past the one that holds sample `played` (in
// milliseconds when inMilliseconds) of what a gapless decoder plays, for a
// cut that reads the frames behind it itself; the scan is then `partial`.
// Any other file is scanned in full, and one whose audio ends before that
// place as well. Every frame is indexed.
struct MpegFile;
MpegScan scanMpegFileUntil(const MpegFile &file, qint64 played, bool inMilliseconds, qint64 framesPast);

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

// The file as the decoder reads it: the file less the skipped stretches,
// one after the other. Reads by position, so it keeps no state between
// reads; the descriptor stays its owner's.
class MpegStream
{
public:
    MpegStream(int fd, qint64 fileSize, const std::vector<ByteRange> &skipped);

    // The stream's size, for a file of the size given.
    qint64 size() const { return m_size; }
    // Up to n bytes from position pos of the stream; fewer only at the end
    // of the file, -1 when a read fails (errno says why).
    qint64 read(qint64 pos, void *dst, qint64 n) const;
    // The file offset of a position in the stream. A position where a
    // skipped stretch begins lies past that stretch.
    qint64 fileOffset(qint64 streamPosition) const;
    // Where a reader of the stream at position current goes when the decoder
    // asks to seek (offset and whence as lseek takes them): -1 for a place
    // before the start or a whence it does not know.
    qint64 seekTarget(qint64 current, qint64 offset, int whence) const;

private:
    // A kept stretch: where it starts in the stream and in the file. The last
    // one runs on to the end of the file.
    struct Piece
    {
        qint64 streamStart;
        qint64 fileStart;
    };
    // The first piece that starts after the position.
    std::vector<Piece>::const_iterator pieceAfter(qint64 streamPosition) const;

    int m_fd;
    qint64 m_size;
    std::vector<Piece> m_pieces;
};

// Sets up a libmpg123 handle the way the scan counts and the player decodes:
// 16-bit output at the stream's own rate and channel count (no resampling
// inside mpg123), quiet, and an unlimited resync so junk in the middle of a
// file does not end playback. Gapless decoding stays off here, so that a
// count goes by what the frames hold; the player switches it on for a stream
// of one format (playGapless), and then plays what the scan's playedSamples
// count.
struct mpg123_handle_struct;
bool configureDecoder(mpg123_handle_struct *handle);
// Sets up a handle for a file whose scan found a lone frame: the frame is
// played without the look for a header after it.
bool loneFrameDecoding(mpg123_handle_struct *handle);
// A new handle set up by configureDecoder; null when libmpg123 fails.
mpg123_handle_struct *newDecoder();
// Switches gapless decoding on for what the scan found of one format in
// (oneFormat): the LAME tag's delay and padding are left out, as
// droppedAtStart and droppedAtEnd say. Any other stream is played whole.
bool playGapless(mpg123_handle_struct *handle, const MpegScan &scan);
