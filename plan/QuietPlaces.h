// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plan/PiecePlan.h"
#include "plan/SilenceFinder.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// Places of a plan moved into the quiet, and pieces with the quiet at their
// ends left out, given the quiet stretches of the source (however short).
// Nothing is read or written here.

// What became of one place (the start of a piece after the first).
struct SnappedPlace
{
    size_t piece = 0;    // the piece that starts there
    qint64 place = 0;    // where it was
    qint64 at = 0;       // where it is now (the same when it stays)
    // The longest quiet stretch within reach, which the place moved into;
    // nothing when none lies within reach.
    std::optional<Silence> quiet;
};

// Moves the start of each piece after the first (and the end of the one
// before) to the middle of the longest quiet stretch within `reach` samples
// either side, or to the middle of its part within reach when its middle
// lies beyond. A place that would land on the start or the end of the
// recording stays. Returns what became of each place, in order.
std::vector<SnappedPlace> snapToQuiet(std::vector<PlannedPiece> &pieces, const std::vector<Silence> &quiet,
                                      qint64 reach, qint64 length);

// The first piece whose start is no longer before its end, once moved.
std::optional<size_t> firstEmptyPiece(const std::vector<PlannedPiece> &pieces);

// Leaves out of each piece the quiet stretch that holds its first sample and
// the one that holds its last. A piece that is quiet throughout is kept
// whole; their numbers (from 0) are returned.
std::vector<size_t> trimQuiet(std::vector<PlannedPiece> &pieces, const std::vector<Silence> &quiet);
