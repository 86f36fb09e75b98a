#pragma once

class SegmentCreation;
class TFrmsplit;

// The marks of the listening panel: "Set Start Position" records where the
// source player stands, "Set End Position" records the end and makes the new
// file at once, from the whole percents of the track that the two positions
// give, applied to the file's bytes. LblPosS is the only store of the start.
//
// Uses of the form: the controls LblPosS, LblPosE, Lblstarting, CmdPmp3;
// MediaPlayer1's position and length; the state's SourceSize, StartPercent,
// EndPercent, SegmentStart and SegmentLength; the routines RequireSource,
// ClosePreview, ToggleNewFilePanel and StopListening; its dialogs. Hands the
// range to SegmentCreation.
class ListeningMarks
{
public:
    ListeningMarks(TFrmsplit &form, SegmentCreation &creation);

    // "Set Start Position".
    void CmdStartClick();
    // "Set End Position".
    void CmdEndClick();

private:
    TFrmsplit &m_form;
    SegmentCreation &m_creation;
};
