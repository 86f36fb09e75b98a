// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/playback/PreviewPanel.h"

#include "window/mainform/MainForm.h"
#include "base/AppError.h"
#include "window/platform/Dialogs.h"
#include "window/platform/Shell.h"
#include "player/MediaPlayer.h"

#include <QLabel>
#include <QTimer>

PreviewPanel::PreviewPanel(TFrmsplit &form)
    : m_form(form)
{
}

QString PreviewPanel::previewPath() const
{
    return m_form.LblPath->text() + m_form.LblName->text();
}

void PreviewPanel::StopMainPlayer()
{
    // Stopping a stopped or paused player is harmless; only a player that
    // holds no file refuses, and that error ends the calling command.
    m_form.MediaPlayer1->stop();
}

void PreviewPanel::CmdPmp3Click()
{
    StopMainPlayer();
    MainState &state = m_form.state();
    m_form.ClosePreviewIfOpen();

    // Open from here on, even if the file then fails to play: the pointer
    // blinks until the preview is closed.
    state.PreviewClosed = false;
    m_form.Timer3->start();

    MediaPlayer &preview = *m_form.MediaPlayer2;
    try {
        preview.setFileName(previewPath());
        preview.open();
        preview.play();
    } catch (const AppError &) {
        m_form.dialogs().error(QStringLiteral("An error occurred trying to play ") + preview.fileName()
                               + QStringLiteral(". The file appears to be corrupt or is a format which cannot be "
                                                "played with this viewer. Please verify that your file has the "
                                                "correct file extension and matches that audio type."));
    }
}

void PreviewPanel::CmdOmp3Click()
{
    StopMainPlayer();
    m_form.ClosePreviewIfOpen();

    // The desktop's player would be asked for a maximized window, but
    // xdg-open takes no such request: the player opens as it likes.
    if (!m_form.shell().openFile(previewPath())) {
        m_form.dialogs().information(QStringLiteral(
            "The file could not be opened using this button. Open your file manager and double-click the file to "
            "play it."));
    }
}

void PreviewPanel::CmdSPlayClick()
{
    m_form.ClosePreview();
}

void PreviewPanel::Timer3Timer()
{
    // The picture's own flag, not whether it can be seen: the blink goes on
    // while the window is minimized or covered.
    m_form.Image3->setHidden(!m_form.Image3->isHidden());
}
