// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Dialogs.h"

#include <QString>

// The window's own words that several window tests look for.

inline const QString kNeedSource = QStringLiteral(
    "You need to select an MP3 first before clicking anything else. Use the \"Select\" button at the very top to "
    "choose a file, then use the other buttons to play, fast forward, choose start and end points, etc. ");

// The source cannot be read when the new file is to be made.
inline const QString kCannotRead = QStringLiteral(
    "The file cannot be read, it may be set to read only or have access blocked. Click the \"Select A File To "
    "Split\" button again, simply right click on the icon of the file to be split and go into Properties. At the "
    "bottom ensure that \"Read Only\" box is not selected.  If it is checked, click to remove the check, then "
    "click on \"Apply\", then you will be able to split the file.");

// The success message of a new file at output.
inline QString successText(const QString &output)
{
    return QStringLiteral("New MP3 successfully created! (Location: ") + output
           + QStringLiteral("). Use the play buttons at the bottom to listen to your new MP3 file. You can always "
                            "adjust and recreate again if you wish. (You can also split the file by exact bytes "
                            "also by changing the split option at the top).");
}

// A plain box, as the user sees it.
inline MessageBox plainBox(const QString &text)
{
    return {MessageBox::Icon::None, QStringLiteral("MP3 Parvane"), text};
}
