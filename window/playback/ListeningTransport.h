// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QObject;
class TFrmsplit;

// The transport of the listening panel: Play, Pause (which also resumes),
// Stop, Rewind and Forward by the steps in the two step fields, the position
// bar, and the position timer that keeps the position label and the bar in
// step with the sound. It keeps no state of its own: it asks the source
// player for its mode and position each time.
//
// Uses of the form: the controls CmdPlay, CmdPause, CmdStop, CmdRewind,
// CmdForward, SpinEdit1, SpinEdit2, ScrollBar1, LblCurrent; MediaPlayer1;
// Timer2; the routines RequireSource,
// ClosePreviewIfOpen and StopListening; its dialogs.
class ListeningTransport
{
public:
    // What a notification of the position bar means to it.
    enum class ScrollCode {
        ThumbTrack, // the thumb is being dragged
        EndScroll,  // a scroll action is over: the thumb let go, or an arrow, page or key step done
        Other,      // any other notification
    };

    // Keeps the position bar from repeating a step under a box that one of
    // its steps has shown.
    explicit ListeningTransport(TFrmsplit &form);
    ~ListeningTransport();
    ListeningTransport(const ListeningTransport &) = delete;
    ListeningTransport &operator=(const ListeningTransport &) = delete;

    void CmdPlayClick();
    void CmdPauseClick();
    void CmdstopClick();
    void CmdRewindClick();
    void CmdForwardClick();
    // One notification of the position bar.
    void ScrollBar1Scroll(ScrollCode code);
    // Every 50 ms while on: the position label and the bar follow the sound.
    void Timer2Timer();

    // The bar's notifications as Qt gives them, for the wiring: an action
    // (actionTriggered: each move of a drag while the thumb is held, else a
    // step, a page, a key or the wheel) and the thumb let go
    // (sliderReleased).
    void ScrollBar1Action();
    void ScrollBar1Released();

    // A step field's value: its text as a whole number, 1 when the text is
    // not one, held to 1..35000 as the field does when it loses the focus.
    static qint32 stepValue(const QString &text);

private:
    qint32 step(bool forward) const;

    TFrmsplit &m_form;
    std::unique_ptr<QObject> m_barRelease;
};
