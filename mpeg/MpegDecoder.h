// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegStream.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

// libmpg123 set up the one way the program decodes: the scan's count, the
// search for silences and the player each read a source through an
// MpegReader (the file less what the scan skipped) into an MpegDecoder
// whose settings say what each needs beyond the common set-up.

struct mpg123_handle_struct;

// Sets up a libmpg123 handle the way the program decodes: 16-bit output at
// the stream's own rate and channel count (no resampling inside mpg123),
// quiet, and an unlimited resync so junk in the middle of a file does not
// end playback. Gapless decoding stays off here, so that a count goes by
// what the frames hold; DecoderSettings switch it on.
bool configureDecoder(mpg123_handle_struct *handle);
// A new handle set up by configureDecoder (libmpg123 initialised first,
// once for the process); null when libmpg123 fails. The caller deletes it.
mpg123_handle_struct *newDecoder();

// What a decoder does beyond configureDecoder.
struct DecoderSettings
{
    // Played as a gapless player plays: the encoder's delay and padding that
    // the Info frame's LAME tag names, and libmpg123's own delay, left out.
    bool gapless = false;
    // A frame is played without the look for a frame header behind it that
    // libmpg123 otherwise confirms a first frame by: for audio of one frame
    // alone (MpegScan::loneFrame).
    bool noReadahead = false;
    // How many frame positions libmpg123 keeps while it reads (negative: the
    // index grows instead of being thinned out); libmpg123's own default
    // when none.
    std::optional<long> indexSize;
    // Positions in the stream of frames 0, knownFrameStep, 2 knownFrameStep,
    // ..., found beforehand (by the scan): handed to libmpg123 at every open,
    // so that a seek goes straight to the right frame instead of reading the
    // stream up to it.
    std::vector<qint64> knownFrames;
    qint64 knownFrameStep = 1;
};

// What libmpg123 reads a source through: the MpegStream of a file (the file
// less the stretches the scan skipped), read as the decoder asks.
class MpegReader
{
public:
    enum class Reads {
        // Reads of up to 1 MiB of the stream into a buffer, instead of two
        // small reads a frame: for a pass over the whole source.
        Buffered,
        // Each read of the decoder goes to the file as it is: for the player,
        // which reads a little at a time and seeks.
        Direct,
    };
    // Called before every read of the file; false fails the read as an I/O
    // error (EIO) would. The player's tests hold a read up in it.
    using ReadHook = std::function<bool()>;

    MpegReader(const MpegStream &stream, Reads reads, ReadHook beforeRead = {});

    const MpegStream &stream() const { return m_stream; }
    // The position in the stream of the next byte the decoder gets.
    qint64 position() const { return m_start + qint64(m_pos); }
    // The errno of the first read of the file that failed, so that a damaged
    // disk is not taken for the end of the stream; 0 while none has.
    int readError() const { return m_error; }

    // Up to n bytes into dst: fewer only at the end of the stream, -1 when a
    // read fails before any byte is had.
    qint64 read(void *dst, qint64 n);
    // Moves as lseek does (offset and whence as it takes them): the new
    // position, or -1 for a place before the start or an unknown whence.
    qint64 seek(qint64 offset, int whence);
    // Back to the start of the stream, for a new open.
    void rewind();

private:
    // A read of the file, after the hook; a failure is remembered.
    qint64 readFile(qint64 pos, void *dst, qint64 n);
    // Reads the stream at m_start into the buffer; false when the read fails.
    bool refill();

    MpegStream m_stream;
    ReadHook m_beforeRead;
    std::vector<char> m_buffer; // empty for Direct reads
    qint64 m_start = 0; // stream position of m_buffer[0]
    size_t m_pos = 0;   // the next byte in the buffer
    size_t m_fill = 0;  // the bytes in the buffer
    int m_error = 0;
};

// A libmpg123 handle and its owner: made by newDecoder with the settings
// added, closed and deleted with the object.
class MpegDecoder
{
public:
    explicit MpegDecoder(const DecoderSettings &settings = {});
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder &) = delete;
    MpegDecoder &operator=(const MpegDecoder &) = delete;

    // False when libmpg123 could not make the handle or take the settings.
    bool isValid() const { return m_handle != nullptr; }
    mpg123_handle_struct *handle() const { return m_handle; }

    // Opens the reader's stream from its start; the reader must stay until
    // the decoder is closed. With known frames, the first frame is read for
    // the stream's format and then libmpg123 is handed the positions. False
    // when libmpg123 cannot open it (or, with known frames, find its format).
    bool open(MpegReader &reader);
    void close();

private:
    mpg123_handle_struct *m_handle = nullptr;
    std::vector<off_t> m_knownFrames;
    off_t m_knownFrameStep = 1;
};
