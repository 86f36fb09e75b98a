// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Dialogs.h"

// A command that runs on every change of a scroll bar, slider or spin field
// may show a modal box while the user still holds the mouse button on the
// control's arrow. The release then goes to the box, the control never
// learns of it, and its auto-repeat keeps stepping (and running the command,
// box after box) behind the box and after it. Letting go of the control
// before the box opens makes one press one step and one box.

// Ends every mouse press that a scroll bar, slider or spin field of the
// program is holding, as if the button had been released: the control stops
// its auto-repeat and ends a drag where it stands, without a signal (no
// command runs for the release). Controls that are not held are not touched.
void releaseHeldControls();

// Dialogs that let go of held controls (releaseHeldControls) before each
// box or dialog, then pass it on to the dialogs they wrap.
class ReleasingDialogs : public Dialogs
{
public:
    explicit ReleasingDialogs(Dialogs &inner)
        : m_inner(inner)
    {
    }

    void show(const MessageBox &box) override;
    QString getOpenFileName(const QString &initialDir, const QString &filter) override;
    QString getSaveFileName(const QString &initialDir) override;
    QString browseForFolder(const QString &title) override;

private:
    Dialogs &m_inner;
};
