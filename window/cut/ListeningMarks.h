// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class SegmentCreation;
class TFrmsplit;

// The marks of the listening panel: "Set Start Position" records where the
// source player stands, "Set End Position" records the end and makes the new
// file at once, from the whole percents of the track that the two positions
// give, applied to the file's bytes. LblPosS is the only store of the start.
// Both marks refuse, with a box, while the player does not hold the file
// shown as the source (its selection stopped before the player loaded it):
// a position in one file is never applied to another's bytes.
//
// Uses of the form: the controls LblPosS, LblPosE, Lblstarting, CmdPmp3;
// MediaPlayer1's position, length, mode and file name; the state's
// SourcePath, SourceSize, StartPercent, EndPercent, SegmentStart and
// SegmentLength; the routines RequireSource, ClosePreview, ToggleNewFilePanel
// and StopListening; its dialogs. Hands the range to SegmentCreation.
class ListeningMarks
{
public:
    ListeningMarks(TFrmsplit &form, SegmentCreation &creation);

    // "Set Start Position".
    void CmdStartClick();
    // "Set End Position".
    void CmdEndClick();

private:
    // True when the source player holds the file shown as the source.
    bool sourceIsLoaded() const;
    // Tells the user why no mark can be set in the source shown.
    void refuseMarks();

    TFrmsplit &m_form;
    SegmentCreation &m_creation;
};
