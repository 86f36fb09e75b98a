// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AppError.h"

#include <QString>

// One message box as the user sees it: an icon, a caption, a text and a
// single OK button.
struct MessageBox
{
    enum class Icon { None, Error, Information, Confirm };

    Icon icon = Icon::None;
    QString caption;
    QString text;

    friend bool operator==(const MessageBox &, const MessageBox &) = default;
};

// Message boxes and the file and folder dialogs. All are modal. The program
// talks to the user only through this interface, so tests can put a fake in
// its place that records the boxes and answers the dialogs from a script.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows one box and returns when the user has closed it.
    virtual void show(const MessageBox &box) = 0;

    // The open dialog: starts in initialDir (the system's default folder when
    // it is empty) and offers the filter ("MP3|*.mp3": a name, a bar, the
    // patterns). Returns the chosen file's full path, or empty on cancel.
    virtual QString getOpenFileName(const QString &initialDir, const QString &filter) = 0;

    // The save dialog: no filter, no default extension and no question
    // before replacing a file. It offers the name confirmed the last time;
    // until a name has been confirmed it opens in initialDir (the folder the
    // program was started from means nothing to a user who started it from
    // the desktop's menu). Returns the chosen full path, or empty on cancel.
    virtual QString getSaveFileName(const QString &initialDir) = 0;

    // The folder browser: folders only. Returns the chosen folder, or empty
    // on cancel.
    virtual QString browseForFolder(const QString &title) = 0;

    // The plain box: caption "MP3 Parvane", no icon.
    void plain(const QString &text) { show({MessageBox::Icon::None, kAppTitle, text}); }
    // The typed boxes, captioned with their kind.
    void error(const QString &text) { show({MessageBox::Icon::Error, QStringLiteral("Error"), text}); }
    void information(const QString &text)
    {
        show({MessageBox::Icon::Information, QStringLiteral("Information"), text});
    }
    void confirm(const QString &text) { show({MessageBox::Icon::Confirm, QStringLiteral("Confirm"), text}); }
    // The report of an error that no command caught: caption "MP3 Parvane",
    // the error icon, and the text with a full stop added when it has none.
    void uncaught(const QString &text);
};
