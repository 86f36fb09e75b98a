// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/OutputFile.h"
#include "songlist/SongList.h"

#include <QString>

// --song-list: the song list of the folder, as the song list window makes
// it, printed one line each or, when output names a file, written to it with
// CR LF line ends. Returns the exit status.
int printSongList(const QString &folder, const SongList::Options &options, const QString &output,
                  OutputFile::Existing existing);
