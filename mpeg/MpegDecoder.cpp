// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/MpegDecoder.h"

#include <mpg123.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// libmpg123 calls these with the reader handed to mpg123_open_handle.
mpg123_ssize_t readThrough(void *reader, void *dst, size_t bytes)
{
    return mpg123_ssize_t(static_cast<MpegReader *>(reader)->read(dst, qint64(bytes)));
}

off_t seekThrough(void *reader, off_t offset, int whence)
{
    return off_t(static_cast<MpegReader *>(reader)->seek(qint64(offset), whence));
}

} // namespace

bool configureDecoder(mpg123_handle *handle)
{
    // mpg123_format_none empties the handle's list of accepted outputs, so the loop below leaves
    // signed 16-bit as the only encoding.
    if (mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0) != MPG123_OK
        || mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK
        || mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    }
    return true;
}

mpg123_handle *newDecoder()
{
    // Older libmpg123 refuses to make handles before mpg123_init.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    // A handle that took only part of the set-up is deleted here, so callers get a fully
    // configured one or null.
    if (handle && !configureDecoder(handle)) {
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

// An empty m_buffer is what marks Direct reads, so a Buffered reader gets at least one byte even
// for an empty stream.
MpegReader::MpegReader(const MpegStream &stream, Reads reads, ReadHook beforeRead)
    : m_stream(stream), m_beforeRead(std::move(beforeRead))
{
    // No read is larger than the stream: a small file gets a small buffer.
    if (reads == Reads::Buffered)
        m_buffer.resize(size_t(qBound<qint64>(1, stream.size(), kReadChunk)));
}

qint64 MpegReader::readFile(qint64 pos, void *dst, qint64 n)
{
    qint64 got = -1;
    if (m_beforeRead && !m_beforeRead())
        errno = EIO;
    else
        got = m_stream.read(pos, dst, n);
    // Taken straight after the read, before another call can change errno; later failures leave
    // the first one in place.
    if (got < 0 && m_error == 0)
        m_error = errno;
    return got;
}

bool MpegReader::refill()
{
    // Call only when the buffer is used up, or its unread bytes are skipped. With m_start 4096 and
    // m_fill 1024 the next read is at 5120. If it fails, the buffer is left empty there, so
    // position() stays right and a later read tries the same place.
    m_start += qint64(m_fill);
    m_pos = m_fill = 0;
    const qint64 got = readFile(m_start, m_buffer.data(), qint64(m_buffer.size()));
    if (got < 0)
        return false;
    m_fill = size_t(got);
    return true;
}

qint64 MpegReader::read(void *dst, qint64 n)
{
    // Direct reads leave m_pos and m_fill at 0, so m_start alone is the position.
    if (m_buffer.empty()) {
        const qint64 got = readFile(m_start, dst, n);
        if (got > 0)
            m_start += got;
        return got;
    }
    auto *out = static_cast<char *>(dst);
    qint64 done = 0;
    while (done < n) {
        if (m_pos == m_fill) {
            // Bytes already copied are handed over first; the error waits in m_error, and the next
            // read tries the file again.
            if (!refill())
                return done > 0 ? done : -1;
            if (m_fill == 0)
                break; // the end of the stream
        }
        // With 400 bytes still wanted and 300 left in the buffer, this takes 300, and the next
        // round refills for the other 100.
        const size_t take = size_t(qMin(n - done, qint64(m_fill - m_pos)));
        std::memcpy(out + done, m_buffer.data() + m_pos, take);
        m_pos += take;
        done += qint64(take);
    }
    return done;
}

qint64 MpegReader::seek(qint64 offset, int whence)
{
    // A relative seek counts from the next byte the decoder gets, not from how far the file has
    // been read ahead.
    const qint64 target = m_stream.seekTarget(position(), offset, whence);
    if (target < 0)
        return -1;
    // Within what the buffer holds, the bytes are kept.
    if (target >= m_start && target <= m_start + qint64(m_fill)) {
        // With m_start 1000 and m_fill 500, target 1200 gives m_pos 200. Target 1500 gives m_pos
        // equal to m_fill, and the next read refills from there.
        m_pos = size_t(target - m_start);
    } else {
        m_start = target;
        m_pos = m_fill = 0;
    }
    return target;
}

void MpegReader::rewind()
{
    // m_error is not cleared, so a failure in an earlier pass still shows in readError().
    seek(0, SEEK_SET);
}

MpegDecoder::MpegDecoder(const DecoderSettings &settings)
    : m_knownFrames(settings.knownFrames.begin(), settings.knownFrames.end()),
      m_knownFrameStep(off_t(settings.knownFrameStep))
{
    m_handle = newDecoder();
    if (!m_handle)
        return;
    // MPG123_ADD_FLAGS keeps the quiet flag from configureDecoder, which MPG123_FLAGS would
    // replace. The first refusal ends the chain and gives up the handle.
    if ((settings.gapless && mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK)
        || (settings.noReadahead && mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0) != MPG123_OK)
        || (settings.indexSize && mpg123_param(m_handle, MPG123_INDEX_SIZE, *settings.indexSize, 0) != MPG123_OK)
        // Our own reader: it hides what the scan skipped, reads in large
        // pieces, and lets a test hold a read up.
        || mpg123_replace_reader_handle(m_handle, &readThrough, &seekThrough, nullptr) != MPG123_OK) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

MpegDecoder::~MpegDecoder()
{
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool MpegDecoder::open(MpegReader &reader)
{
    // The reader may stand anywhere after an earlier pass, and libmpg123 starts from where it
    // stands.
    reader.rewind();
    if (!m_handle || mpg123_open_handle(m_handle, &reader) != MPG123_OK)
        return false;
    if (m_knownFrames.empty())
        return true;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    // Without them a seek reads the stream up to its target: slower, but
    // still right, so a refusal is no reason to fail.
    mpg123_set_index(m_handle, m_knownFrames.data(), m_knownFrameStep, m_knownFrames.size());
    return true;
}

void MpegDecoder::close()
{
    // The handle and its settings are kept, so open can be called again.
    if (m_handle)
        mpg123_close(m_handle);
}
