#include "songlist/SongListButton.h"

#include "songlist/Unit2.h"

void SongListButton::BitBtn2Click()
{
    m_window().exec();
}
