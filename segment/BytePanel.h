#pragma once

class SegmentCreation;
class TFrmsplit;

// The byte panel: two scroll bars choose the first byte and the end of the
// range, a label shows its size, and "Split File Now" makes the file. The
// range lives in the labels LblByteStart and LblByteEnd, not in the bars.
class BytePanel
{
public:
    // Connects the panel's controls on the form to the commands below.
    BytePanel(TFrmsplit &form, SegmentCreation &creation);

    void ScrollStartChange();
    void ScrollEndChange();
    void BitBtn1Click();

private:
    void barMoved(bool startBar);

    TFrmsplit &m_form;
    SegmentCreation &m_creation;
};
