// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/songlist/SongListButton.h"

#include "window/songlist/SongListWindow.h"

// Gets the window from the stored function and blocks until it closes.
void SongListButton::BitBtn2Click()
{
    m_window().exec();
}
