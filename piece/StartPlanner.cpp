// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/StartPlanner.h"

#include "mpeg/InfoFrame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// libmpg123's default MPG123_PREFRAMES for layer III.
constexpr qint64 kDecodedBefore = 4;

} // namespace

StartWay StartPlanner::startIn(qint64 startFrame, qint64 wanted)
{
    const qint64 spf = m_stream.samplesPerFrame;
    const int bitrateIndex = int((m_stream.first.bits >> 12) & 15);
    std::vector<StartWay> ways;
    // The frames that settle the decoder: one in MPEG 1 (two granules a
    // frame), two in MPEG 2 and 2.5.
    const qint64 settle = m_stream.first.version == 1 ? 1 : 2;
    const qint64 settled = startFrame - settle;
    std::optional<QByteArray> borrowed;
    if (settled > 0)
        borrowed = borrowedBefore(settled);
    if (borrowed) {
        for (qint64 count = borrowed->isEmpty() ? 0 : 1; count + settle <= kDecodedBefore; ++count) {
            StartWay s;
            s.firstFrame = settled;
            if (!makeCarriers(*borrowed, count, s))
                continue;
            s.framesInFront = count + settle;
            s.earliestStart = startFrame * spf;
            s.latestStart =
                qMin((startFrame + 1) * spf - 1, startFrame * spf + kDecoderDelay + kMaxDelay - s.framesInFront * spf);
            ways.push_back(s);
        }
    } else if (startFrame <= kDecodedBefore) {
        StartWay s;
        s.fromFirstFrame = true;
        s.framesInFront = startFrame;
        s.earliestStart = qMax(startFrame * spf, qint64(kDecoderDelay));
        s.latestStart = qMin((startFrame + 1) * spf - 1, qint64(kDecoderDelay + kMaxDelay));
        ways.push_back(s);
        // Within the decoder's delay, frames of silence in front make
        // room, when the first frame borrows nothing (behind them it
        // would find zeros where the source has none).
        if (startFrame == 0 && firstFrameBorrowsNothing()) {
            for (qint64 count = 1; count <= kDecodedBefore; ++count) {
                StartWay silent = s;
                silent.framesInFront = count;
                silent.earliestStart = 0;
                silent.latestStart = qMin(spf - 1, kDecoderDelay + kMaxDelay - count * spf);
                for (qint64 i = 0; i < count; ++i)
                    silent.leadIn += makeCarrierFrame(m_stream.first, bitrateIndex, 0, QByteArray());
                silent.leadInFrames = count;
                ways.push_back(silent);
            }
        }
    }
    // How well the frames in front line the synthesis ring up with where
    // the source's frames leave it: 16 when they agree modulo 16 slots,
    // else the largest power of two they agree modulo.
    const auto ringAlignment = [&](const StartWay &s) {
        const qint64 moved = (((startFrame - s.framesInFront) * (spf / 32)) % 16 + 16) % 16;
        return moved == 0 ? qint64(16) : (moved & -moved);
    };
    std::stable_sort(ways.begin(), ways.end(),
                     [&](const StartWay &a, const StartWay &b) { return ringAlignment(a) > ringAlignment(b); });
    for (const StartWay &s : ways) {
        if (!s.empty() && s.earliestStart <= wanted && wanted <= s.latestStart)
            return s;
    }
    // None reaches it: the way that reaches nearest, for a start moved.
    const auto missedBy = [&](const StartWay &s) {
        return qAbs(qBound(s.earliestStart, wanted, s.latestStart) - wanted);
    };
    StartWay nearest;
    for (const StartWay &s : ways) {
        if (!s.empty() && (nearest.empty() || missedBy(s) < missedBy(nearest)))
            nearest = s;
    }
    return nearest;
}

bool StartPlanner::firstFrameBorrowsNothing()
{
    const std::optional<SourceFrame> f = frame(0);
    return f && f->mainDataBegin == 0;
}

std::optional<SourceFrame> StartPlanner::frame(qint64 j)
{
    errno = 0;
    std::optional<SourceFrame> f = m_frames.at(j);
    if (!f && !m_failed) {
        m_failed = true;
        m_error = errno;
    }
    return f;
}

std::optional<QByteArray> StartPlanner::borrowedBefore(qint64 first)
{
    // How far before frame `first`'s own main data each later frame's
    // main data begins; once the frames from `first` on hold more main
    // data than any frame can borrow, no later one reaches back past it.
    qint64 reach = 0;
    qint64 ownData = 0;
    const int most = m_stream.first.maxMainDataBegin();
    qint64 j = first;
    for (; j < m_endFrame && ownData < most; ++j) {
        const std::optional<SourceFrame> f = frame(j);
        if (!f)
            return std::nullopt;
        reach = qMax(reach, f->mainDataBegin - ownData);
        ownData += f->header.mainDataSize();
    }
    // A walk that stopped early may not have reached every frame that
    // could borrow from before `first`.
    if (ownData < most && j == m_frames.count() && m_partial) {
        m_failed = true;
        return std::nullopt;
    }
    QByteArray bytes;
    for (qint64 i = first - 1; bytes.size() < reach; --i) {
        const std::optional<SourceFrame> f = i >= 0 ? frame(i) : std::nullopt;
        if (!f)
            return std::nullopt;
        const qint64 area = f->header.mainDataSize();
        const qint64 take = qMin(area, reach - bytes.size());
        QByteArray tail(take, '\0');
        const qint64 at = f->offset + f->header.size - take;
        for (qint64 done = 0; done < take;) {
            const qint64 n = qMin<qint64>(64, take - done);
            const uchar *p = m_in.at(at + done, n);
            if (!p) {
                frame(-1); // records the failed read
                return std::nullopt;
            }
            std::memcpy(tail.data() + done, p, size_t(n));
            done += n;
        }
        bytes.prepend(tail);
    }
    return bytes;
}

bool StartPlanner::makeCarriers(const QByteArray &borrowed, qint64 count, StartWay &s)
{
    const MpegHeader &audio = m_stream.first;
    const qint64 need = borrowed.size();
    const auto holds = [&](int bitrateIndex) {
        const qint64 area = carrierArea(audio, bitrateIndex);
        return area > 0 && count * area >= need;
    };
    const std::optional<SourceFrame> next = frame(s.firstFrame);
    if (!next)
        return false;
    int bitrateIndex = int((next->header.bits >> 12) & 15);
    if (!holds(bitrateIndex)) {
        bitrateIndex = 0;
        for (int i = 1; i <= 14 && bitrateIndex == 0; ++i) {
            if (holds(i))
                bitrateIndex = i;
        }
        if (bitrateIndex == 0)
            return false;
    }
    const qint64 area = carrierArea(audio, bitrateIndex);
    // The last frames carry a full area, the first what is left over.
    qint64 handedOn = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 carried = qBound<qint64>(0, need - handedOn - (count - 1 - i) * area, area);
        s.leadIn += makeCarrierFrame(audio, bitrateIndex, int(handedOn), borrowed.mid(handedOn, carried));
        handedOn += carried;
    }
    s.leadInFrames = count;
    return true;
}
