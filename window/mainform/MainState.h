// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The main window's record of what the user has chosen and made. It lives as
// long as the window; the commands of every panel read and change it.
struct MainState
{
    QString SourcePath;          // full path of the chosen source file
    qint64 SourceSize = 0;       // its size in bytes; -1 when it has no directory entry
    bool SourceChosen = false;   // a selection has loaded a file into the source player
    qint32 SegmentStart = 0;     // first byte of the range to copy
    qint32 SegmentLength = 0;    // number of bytes to copy
    qint32 StartPercent = 0;     // marked start, whole percent of the track
    qint32 EndPercent = 0;       // marked end, whole percent of the track
    QString OutputPath;          // the file the last split produced or tried to produce
    bool CopyFailed = false;     // the last copy failed
    bool PreviewClosed = true;   // the preview player holds no open file
};
