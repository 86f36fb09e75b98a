#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The lines of a folder's song list, in the order and grouping of the song
// list window's text file, each without its line end and in the bytes that
// file holds. Defined by the song list's listing, not here; --song-list
// calls it only when the build binds it (PARVANE_BATCH_SONG_LIST).
//
// extension: the files to list by extension, matched in any letter case;
// empty lists the names without an extension. allFiles lists every file
// whatever extension says. separator: the text between artist and title;
// with useSeparator false, plain names are listed.
QList<QByteArray> songListLines(const QString &folder, const QString &extension, bool allFiles,
                                const QString &separator, bool useSeparator);
