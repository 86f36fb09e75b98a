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

StartWay StartPlanner::startIn(qint64 m, qint64 wanted)
{
    const qint64 spf = m_stream.samplesPerFrame;
    const int index = int((m_stream.first.bits >> 12) & 15);
    std::vector<StartWay> ways;
    // The frames that settle the decoder: one in MPEG 1 (two granules a
    // frame), two in MPEG 2 and 2.5.
    const qint64 settle = m_stream.first.version == 1 ? 1 : 2;
    const qint64 settled = m - settle;
    std::optional<QByteArray> borrowed;
    if (settled > 0)
        borrowed = borrowedBefore(settled);
    if (borrowed) {
        for (qint64 count = borrowed->isEmpty() ? 0 : 1; count + settle <= kDecodedBefore; ++count) {
            StartWay s;
            s.firstFrame = settled;
            if (!makeCarriers(*borrowed, count, s))
                continue;
            s.before = count + settle;
            s.lo = m * spf;
            s.hi = qMin((m + 1) * spf - 1, m * spf + kDecoderDelay + kMaxDelay - s.before * spf);
            ways.push_back(s);
        }
    } else if (m <= kDecodedBefore) {
        StartWay s;
        s.fromFirstFrame = true;
        s.before = m;
        s.lo = qMax(m * spf, qint64(kDecoderDelay));
        s.hi = qMin((m + 1) * spf - 1, qint64(kDecoderDelay + kMaxDelay));
        ways.push_back(s);
        // Within the decoder's delay, frames of silence in front make
        // room, when the first frame borrows nothing (behind them it
        // would find zeros where the source has none).
        if (m == 0 && firstFrameBorrowsNothing()) {
            for (qint64 count = 1; count <= kDecodedBefore; ++count) {
                StartWay silent = s;
                silent.before = count;
                silent.lo = 0;
                silent.hi = qMin(spf - 1, kDecoderDelay + kMaxDelay - count * spf);
                for (qint64 i = 0; i < count; ++i)
                    silent.leadIn += makeCarrierFrame(m_stream.first, index, 0, QByteArray());
                silent.leadInFrames = count;
                ways.push_back(silent);
            }
        }
    }
    const auto lineUp = [&](const StartWay &s) {
        const qint64 moved = (((m - s.before) * (spf / 32)) % 16 + 16) % 16;
        return moved == 0 ? qint64(16) : (moved & -moved);
    };
    std::stable_sort(ways.begin(), ways.end(),
                     [&](const StartWay &a, const StartWay &b) { return lineUp(a) > lineUp(b); });
    for (const StartWay &s : ways) {
        if (!s.empty() && s.lo <= wanted && wanted <= s.hi)
            return s;
    }
    // None reaches it: the way that reaches nearest, for a start moved.
    StartWay nearest;
    for (const StartWay &s : ways) {
        if (!s.empty()
            && (nearest.empty()
                || qAbs(qBound(s.lo, wanted, s.hi) - wanted) < qAbs(qBound(nearest.lo, wanted, nearest.hi) - wanted)))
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
    const auto holds = [&](int index) {
        const qint64 area = carrierArea(audio, index);
        return area > 0 && count * area >= need;
    };
    const std::optional<SourceFrame> next = frame(s.firstFrame);
    if (!next)
        return false;
    int index = int((next->header.bits >> 12) & 15);
    if (!holds(index)) {
        index = 0;
        for (int i = 1; i <= 14 && index == 0; ++i) {
            if (holds(i))
                index = i;
        }
        if (index == 0)
            return false;
    }
    const qint64 area = carrierArea(audio, index);
    // The last frames carry a full area, the first what is left over.
    qint64 handedOn = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 carried = qBound<qint64>(0, need - handedOn - (count - 1 - i) * area, area);
        s.leadIn += makeCarrierFrame(audio, index, int(handedOn), borrowed.mid(handedOn, carried));
        handedOn += carried;
    }
    s.leadInFrames = count;
    return true;
}
