// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class SegmentCreation;
class TFrmsplit;

// The byte panel: two scroll bars choose the first byte and the end of the
// range, a label shows its size, and "Split File Now" makes the file. The
// range lives in the labels LblByteStart and LblByteEnd, not in the bars.
//
// Uses of the form: the controls ScrollStart, ScrollEnd, LblByteStart,
// LblByteEnd, LblRealByte; the state's SourcePath, SourceSize, SegmentStart
// and SegmentLength; the routines RequireSource, ClosePreview,
// ClosePreviewIfOpen and byteBarsFile (the range is cut only out of the file
// the bars were set for); its dialogs. Hands the range to SegmentCreation.
class BytePanel
{
public:
    BytePanel(TFrmsplit &form, SegmentCreation &creation);

    // ScrollStart / ScrollEnd changed position, by the user or the program.
    void ScrollStartChange();
    void ScrollEndChange();
    // "Split File Now".
    void BitBtn1Click();

private:
    void barMoved(bool startBar);

    TFrmsplit &m_form;
    SegmentCreation &m_creation;
};
