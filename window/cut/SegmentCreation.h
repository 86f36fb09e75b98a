// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class TFrmsplit;

// Turns the range chosen in the main window (SegmentStart, SegmentLength)
// into a new file: names it, copies the bytes, shows the new file, counts it
// and tells the user. Both ways of choosing a range end here.
//
// Uses of the form: the state's SourcePath, SegmentStart, SegmentLength,
// OutputPath and CopyFailed; the controls RadDefault, CmdPmp3, LblName,
// LblPath, LblNewByte, Image1 to Image4, Lblending; the routines
// ToggleNewFilePanel and ProbeFileSize; HistoryIniPath; its dialogs.
class SegmentCreation
{
public:
    explicit SegmentCreation(TFrmsplit &form);

    // Creates the segment. The caller has checked that a source is chosen,
    // closed the preview and set SegmentStart and SegmentLength.
    void CreateSegment();

    // Copies `requested` bytes from SegmentStart of the source into the
    // output, shows the new file's name, folder and size and adds one to the
    // split count. Sets CopyFailed when the copy could not be made.
    void CopySegment(const QString &sourcePath, const QString &outputPath, qint64 requested);

    // Tells the user that the range holds nothing to copy: an end before the
    // start, or too little between them. Callers that refuse such a range
    // before it is named say it in the same words.
    void reportNothingToCopy();
    // Tells the user that the source cannot be read (nothing was made).
    void reportUnreadableSource();

private:
    TFrmsplit &m_form;
};
