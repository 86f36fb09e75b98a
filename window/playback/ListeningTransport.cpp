// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/playback/ListeningTransport.h"

#include "window/mainform/MainForm.h"
#include "window/mainform/StepField.h"
#include "base/AppError.h"
#include "window/platform/Dialogs.h"
#include "player/MediaPlayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <limits>

namespace {

constexpr qint32 kMinStep = 1;
constexpr qint32 kMaxStep = 35000;

// A bar held down on an arrow or on its track repeats its step until the
// button goes up. When a step shows a box, the button goes up over the box,
// and the bar, never told, would go on stepping under it, each step showing
// another box. So when the window is blocked by a box, the bar is told that
// its button went up. Its signals are held meanwhile: letting go of a held
// thumb must not start a scroll command while the box is showing.
class BarRelease : public QObject
{
public:
    BarRelease(QWidget *window, QScrollBar *bar)
        : m_bar(bar)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked) {
            const QSignalBlocker blocker(m_bar);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), m_bar->mapToGlobal(QPointF()),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_bar, &release);
        }
        return false;
    }

private:
    QScrollBar *m_bar;
};

} // namespace

ListeningTransport::ListeningTransport(TFrmsplit &form)
    : m_form(form),
      m_barRelease(std::make_unique<BarRelease>(&form, form.ScrollBar1))
{
}

ListeningTransport::~ListeningTransport() = default;

qint32 ListeningTransport::stepValue(const QString &text)
{
    return StepField::valueOf(text, kMinStep, kMaxStep);
}

qint32 ListeningTransport::step(bool forward) const
{
    return stepValue((forward ? m_form.SpinEdit2 : m_form.SpinEdit1)->cleanText());
}

void ListeningTransport::CmdPlayClick()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreviewIfOpen();
    try {
        m_form.MediaPlayer1->play();
        m_form.Timer2->start();
    } catch (const AppError &) {
        m_form.dialogs().error(QStringLiteral(
            "An error occurred trying to play the audio file. The file appears to be corrupt or is a format which "
            "cannot be played with this viewer. Please verify that your file has the correct file extension and "
            "matches that audio type."));
    }
}

void ListeningTransport::CmdPauseClick()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreviewIfOpen();
    MediaPlayer &player = *m_form.MediaPlayer1;
    try {
        const MediaPlayer::Mode mode = player.mode();
        if (mode == MediaPlayer::Paused) {
            player.resume();
            m_form.Timer2->start();
        } else if (mode == MediaPlayer::Playing) {
            player.pauseToggle();
            m_form.Timer2->stop();
        }
    } catch (const AppError &) {
        // A failure of this stop is not caught: it reaches the error guard.
        if (player.mode() == MediaPlayer::Playing)
            player.stop();
        m_form.dialogs().error(QStringLiteral("An error occurred trying to pause the file. The file may be "
                                              "corrupt. Please verify that your files are valid and are not "
                                              "corrupted."));
    }
}

void ListeningTransport::CmdstopClick()
{
    m_form.StopListening();
}

void ListeningTransport::CmdRewindClick()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreviewIfOpen();
    m_form.Timer2->start();
    // No clamp here: the player holds a target before the start to 0.
    MediaPlayer &player = *m_form.MediaPlayer1;
    player.seek(player.position() - step(false));
}

void ListeningTransport::CmdForwardClick()
{
    // No preview guard: a new file playing in the preview goes on playing.
    if (m_form.RequireSource())
        return;
    m_form.Timer2->start();
    // No clamp at the length either; only the 32-bit range is kept.
    MediaPlayer &player = *m_form.MediaPlayer1;
    const qint64 target = qint64(player.position()) + step(true);
    player.seek(qint32(qMin<qint64>(target, std::numeric_limits<qint32>::max())));
}

void ListeningTransport::ScrollBar1Scroll(ScrollCode code)
{
    m_form.ClosePreviewIfOpen();
    if (code == ScrollCode::Other)
        return;
    // Qt reports a scroll with the bar's new position already in place, so
    // the player follows the thumb exactly.
    const qint32 position = m_form.ScrollBar1->sliderPosition();
    if (code == ScrollCode::ThumbTrack)
        m_form.Timer2->stop(); // the timer must not move the thumb under the user's hand
    else
        m_form.Timer2->start();
    m_form.MediaPlayer1->seek(position);
    m_form.LblCurrent->setText(QString::number(position));
}

void ListeningTransport::ScrollBar1Action()
{
    // While the thumb is held, an action is a move of the drag; otherwise it
    // is a step, a page, a key or the wheel, over once it is done. Qt also
    // reports a drag's move as sliderMoved, just before the action of the
    // same move, but a handler there that shows a box (the box lets go of the
    // bar) would leave that action to arrive after the drag has ended, where
    // it would pass for a step of its own and seek again.
    ScrollBar1Scroll(m_form.ScrollBar1->isSliderDown() ? ScrollCode::ThumbTrack : ScrollCode::EndScroll);
}

void ListeningTransport::ScrollBar1Released()
{
    ScrollBar1Scroll(ScrollCode::EndScroll);
}

void ListeningTransport::Timer2Timer()
{
    MediaPlayer &player = *m_form.MediaPlayer1;
    // With nothing open (the bar was used before a source was chosen) there
    // is no position to show; the display stays as it is.
    if (player.mode() == MediaPlayer::NotReady)
        return;
    const qint32 position = player.position();
    m_form.LblCurrent->setText(QString::number(position));
    // A thumb the user holds stays under the user's hand.
    if (!m_form.ScrollBar1->isSliderDown())
        m_form.ScrollBar1->setValue(position);
}
