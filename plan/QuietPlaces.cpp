// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/QuietPlaces.h"

#include <algorithm>

// Fits planned cuts to the quiet stretches of the recording, editing the pieces in place. Snapping
// ranks each stretch by how much of it lies within reach of a cut, not by its full length, and
// carries the end of the piece before along only while both share that sample. Trimming pulls such
// neighbours apart, so a snap after it would move a start alone.
std::vector<SnappedPlace> snapToQuiet(std::vector<PlannedPiece> &pieces, const std::vector<Silence> &quiet,
                                      qint64 reach, qint64 length)
{
    std::vector<SnappedPlace> moves;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const qint64 place = pieces[i].from;
        if (place <= 0)
            continue;
        const qint64 low = std::max<qint64>(0, place - reach);
        const qint64 high = std::min(length, place + reach);
        const Silence *longest = nullptr;
        qint64 longestWithin = 0;
        for (const Silence &silence : quiet) {
            const qint64 within = std::min(silence.to, high) - std::max(silence.from, low);
            // Strictly greater, so a stretch that only touches the reach never counts and the
            // first listed wins a tie.
            if (within > longestWithin) {
                longest = &silence;
                longestWithin = within;
            }
        }
        SnappedPlace move{i, place, place, std::nullopt};
        if (longest) {
            move.quiet = *longest;
            qint64 at = longest->middle();
            // With place 1000, reach 100 and quiet 1050 to 1400, the middle 1225 is too far, so
            // the part 1050 to 1100 gives 1075.
            if (at < low || at >= high)
                at = Silence{std::max(longest->from, low), std::min(longest->to, high)}.middle();
            if (at > 0 && at < length) {
                move.at = at;
                // The piece before ends there too, when it ended at the
                // place (a region label's piece may end earlier).
                if (i > 0 && pieces[i - 1].to == pieces[i].from)
                    pieces[i - 1].to = at;
                pieces[i].from = at;
            } else {
                // The recording's own start or end separates nothing.
                continue;
            }
        }
        moves.push_back(move);
    }
    return moves;
}

// Two starts can snap into one stretch: 1000 and 1100 with quiet between them both become 1050,
// leaving the piece from 1050 to 1050.
std::optional<size_t> firstEmptyPiece(const std::vector<PlannedPiece> &pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].from >= pieces[i].to)
            return i;
    }
    return std::nullopt;
}

std::vector<size_t> trimQuiet(std::vector<PlannedPiece> &pieces, const std::vector<Silence> &quiet)
{
    std::vector<size_t> quietThroughout;
    for (size_t i = 0; i < pieces.size(); ++i) {
        PlannedPiece &piece = pieces[i];
        qint64 from = piece.from;
        qint64 to = piece.to;
        // Tests the piece's untouched ends while the new ones gather in locals, so the order of
        // the stretches does not matter.
        for (const Silence &silence : quiet) {
            if (silence.from <= piece.from && piece.from < silence.to)
                from = std::max(from, silence.to);
            if (silence.from < piece.to && piece.to <= silence.to)
                to = std::min(to, silence.from);
        }
        // Skipped before anything is written, so the piece keeps both its ends.
        if (from >= to) {
            quietThroughout.push_back(i);
            continue;
        }
        piece.endMoved = piece.endMoved || to < piece.to;
        piece.from = from;
        piece.to = to;
    }
    return quietThroughout;
}
