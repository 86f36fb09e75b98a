// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegScan.h"

// The count of a file that the walk cannot vouch for: libmpg123's own frame
// reader goes through the file less scan.skipped, frame by frame, without
// decoding. What it counts is exactly what decoding would play out, junk,
// resyncs and format changes included. The scan is set anew but for its
// skipped stretches; false when it finds no audio.
bool countFrames(const MpegFile &file, MpegScan &scan, FrameIndex index);
