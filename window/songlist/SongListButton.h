// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class TFrmPrint;

// The main window's "Print/Create MP3 Listings" (its BitBtn2): shows the
// song list window modally and returns when it closes. The main window's
// players and timers go on meanwhile.
class SongListButton
{
public:
    // window gives the song list window, made when first asked for.
    explicit SongListButton(std::function<TFrmPrint &()> window)
        : m_window(std::move(window))
    {
    }

    void BitBtn2Click();

private:
    std::function<TFrmPrint &()> m_window;
};
