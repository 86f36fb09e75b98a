#pragma once

class TFrmPrint;

// The main window's "Print/Create MP3 Listings" (its BitBtn2): shows the
// song list window modally and returns when it closes. The main window's
// players and timers go on meanwhile.
class SongListButton
{
public:
    explicit SongListButton(TFrmPrint &window)
        : m_window(window)
    {
    }

    void BitBtn2Click();

private:
    TFrmPrint &m_window;
};
