// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegHeader.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// The first frame of a piece: an Info frame ("Xing" when the bitrate
// varies) that states the piece's own frame and byte counts, a seek table,
// and a LAME tag with the samples a gapless decoder drops at either end.
// Decoders read this frame and do not play it.

// The CRC the LAME tag carries, of the tag and of the music: CRC-16 with the
// polynomial 0x8005, bits reflected, starting at 0.
quint16 lameCrc16(const uchar *data, qint64 size, quint16 crc = 0);

struct InfoFrameFields
{
    // The piece's first audio frame: the Info frame takes its version,
    // layer, sample rate, channel mode, copyright, original and emphasis.
    MpegHeader audio;
    bool vbr = false;
    quint32 frames = 0;     // audio frames behind the Info frame
    qint64 audioBytes = 0;  // their bytes
    // Where audio frame i starts, counted from the first audio frame; asked
    // for the frames at each whole percent of the piece, for the seek table.
    std::function<qint64(quint32)> frameStart;
    int delay = 0;   // 0 to 4095
    int padding = 0; // 0 to 4095
    // The source's LAME tag, whose other fields (encoder, lowpass, flags)
    // stay as they were, but for the peak and ReplayGain of the whole
    // source, which are cleared, and the bitrate method, which follows
    // `vbr`; empty for a tag of our own.
    QByteArray sourceLameTag;
    quint32 quality = 0;
};

// The Info frame with these fields and a music CRC of 0 (setMusicCrc puts
// the right one in once the audio has been read). Its size depends on
// `audio` alone. Empty when the counts do not fit in the frame's 32-bit
// fields, the delay or the padding lies outside 0 to 4095, or no frame of
// this format can hold the tag.
QByteArray makeInfoFrame(const InfoFrameFields &fields);

// Puts the CRC of the audio frames into an Info frame made above, and the
// tag's own CRC over it.
void setMusicCrc(QByteArray &infoFrame, quint16 musicCrc);

// A layer III frame that decodes to silence: its side information is all
// zeros but for main_data_begin, so it reads no main data of its own and
// leaves the decoder's transform and filter as they were. Its main data
// area (at the bitrate index given, no padding, no CRC) ends with `carried`
// and is zeros before that; with main_data_begin it hands on that many bytes
// from the frames before it. Frames like this in front of a piece carry the
// bytes that the piece's first frames borrow from frames left out (the bit
// reservoir). Same format as `audio`. Empty when `carried` does not fit.
QByteArray makeCarrierFrame(const MpegHeader &audio, int bitrateIndex, int mainDataBegin, const QByteArray &carried);
// The main data area of such a frame.
qint64 carrierArea(const MpegHeader &audio, int bitrateIndex);
