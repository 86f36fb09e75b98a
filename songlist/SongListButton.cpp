/*
 * Hands the button's click to the song list window's modal event loop.
 */
#include "songlist/SongListButton.h"

#include "songlist/SongListWindow.h"

void SongListButton::BitBtn2Click()
{
    m_window().exec();
}
