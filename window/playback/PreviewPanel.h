// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TFrmsplit;

// The preview of the newest segment: plays it in the window's second player
// while the pointer beside the buttons blinks, hands it to the desktop's
// player, or stops it. Both ways of playing stop the source first, so the
// two players never sound together.
//
// Uses of the form: the players MediaPlayer1 and MediaPlayer2; the blink
// timer Timer3; the controls LblPath, LblName and Image3; the state's
// PreviewClosed; the routines ClosePreview and ClosePreviewIfOpen; its dialogs and shell.
class PreviewPanel
{
public:
    explicit PreviewPanel(TFrmsplit &form);

    // Stops the source player whatever it is doing. Raises "No MCI device
    // open" when it holds no file (its last source failed to open).
    void StopMainPlayer();

    // "Play New MP3": plays the segment written last from its beginning.
    void CmdPmp3Click();
    // "Play With Default Player": opens the segment in the desktop's player.
    void CmdOmp3Click();
    // "Stop Playing New MP3".
    void CmdSPlayClick();
    // The blink tick: shows the pointer if hidden, hides it if shown.
    void Timer3Timer();

    // The full path of the segment written last: its folder (ending in a
    // separator) as LblPath shows it, followed by its name from LblName.
    QString previewPath() const;

private:
    TFrmsplit &m_form;
};
