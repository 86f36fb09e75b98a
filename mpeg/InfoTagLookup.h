// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegHeader.h"

#include <QtGlobal>

#include <optional>

class FileWindow;

// Finding the Info/Xing frame in front of the audio in a file, which the
// decoder reads for its header data and does not play.

// The Info/Xing frame at pos, when the frame there is one and ends by end.
std::optional<InfoTag> infoTagAt(FileWindow &window, qint64 pos, qint64 end);
// The Info/Xing frame that ends where the first audio frame starts: libmpg123
// reads the first frame it finds for an Info frame and does not count it, so
// when it has taken one, the frames it counts start right behind it. `start`
// is set to where that frame starts.
std::optional<InfoTag> infoTagBefore(FileWindow &window, qint64 firstAudio, qint64 &start);
