// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/DecoderCount.h"

#include "mpeg/MpegDecoder.h"

#include <mpg123.h>

bool countFrames(const MpegFile &file, MpegScan &scan, FrameIndex index)
{
    const std::vector<ByteRange> skipped = std::move(scan.skipped);
    scan = MpegScan();
    scan.skipped = skipped;
    if (!file.isOpen())
        return false;
    MpegReader reader(MpegStream(file.fd.get(), file.size, skipped), MpegReader::Reads::Buffered);
    DecoderSettings settings;
    // As many offsets as the walk keeps: a seek in a long file then reads
    // only a few frames forward from an indexed one. A negative size lets
    // the index grow instead of thinning it out, so it keeps every frame.
    settings.indexSize = index == FrameIndex::EveryFrame ? -kSeekIndexEntries : kSeekIndexEntries;
    MpegDecoder decoder(settings);
    if (!decoder.isValid() || !decoder.open(reader))
        return false;
    mpg123_handle *handle = decoder.handle();
    long rate = 0;
    int samplesPerFrame = 0; // -1 once they differ
    for (;;) {
        const int status = mpg123_framebyframe_next(handle);
        if (status == MPG123_NEW_FORMAT) {
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
        } else if (status != MPG123_OK) {
            break; // done, or damage the decoder would stop at as well
        }
        const int frameSamples = mpg123_spf(handle);
        if (rate > 0 && frameSamples > 0)
            scan.samplesPerRate[rate] += frameSamples;
        // Frames of another layer or version among the rest (read in junk,
        // or a stream joined from two) make a stream of more than one
        // format, even at one rate.
        if (frameSamples > 0)
            samplesPerFrame = samplesPerFrame == 0 || samplesPerFrame == frameSamples ? frameSamples : -1;
        // Only a cut at frames needs where the audio ends; the player's
        // open does not pay for it at every frame.
        mpg123_frameinfo info;
        if (index == FrameIndex::EveryFrame && mpg123_info(handle, &info) == MPG123_OK)
            scan.audioEnd = mpg123_framepos(handle) + info.framesize;
    }
    off_t *offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (mpg123_index(handle, &offsets, &step, &fill) == MPG123_OK && step > 0) {
        scan.indexStep = step;
        scan.frameIndex.assign(offsets, offsets + fill);
    }
    scan.byDecoder = true;
    scan.samplesPerFrame = qMax(0, samplesPerFrame);
    return scan.totalSamples() > 0;
}
