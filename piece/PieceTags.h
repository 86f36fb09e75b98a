// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The tags a piece carries: the source's, read and rendered by TagLib, with
// what belongs to the piece itself put over them.

// What a piece's tag says of the piece rather than of the source; each field
// replaces the source's when given.
struct PieceTagEdits
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    // "3" or "3/12".
    std::optional<QString> track;
    std::optional<QString> albumArtist;
    // When the source has no ID3v2 tag: a new one holding these fields
    // (with none given, there is still no tag).
    bool tagWhenNone = false;
};

// A chapter of the source's own ID3v2 tag (a CHAP frame), as podcasts and
// audiobooks carry them: from startMs to endMs of what a player plays,
// titled by the TIT2 frame inside it (empty when it has none).
struct SourceChapter
{
    QString id;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString title;
};

struct PieceTags
{
    // The source's ID3v2 tag with every frame (pictures included) but its
    // chapters and their tables of contents (CHAP and CTOC, whose times
    // are the whole source's and would point past a piece), in its own
    // version (2.3, else 2.4); empty when it has none.
    QByteArray id3v2;
    // The source's ID3v1 tag (128 bytes), for a piece that reaches the end
    // of the source; empty when it has none.
    QByteArray id3v1;
    // What the source's own tags (ID3v2, else ID3v1) give as its title and
    // artist; empty when they give none.
    QString title;
    QString artist;
    // The source's chapters, in the order of its top table of contents
    // (the CTOC frame marked top-level, tables inside it followed in
    // place); without one, in the order of their starts.
    std::vector<SourceChapter> chapters;
};

// Reads the source's tags without ever opening it for writing. A tag TagLib
// cannot read counts as none.
PieceTags pieceTags(const QString &sourcePath, const PieceTagEdits &edits = {});
// The same through a source already open (its descriptor stays open).
PieceTags pieceTags(int sourceFd, const PieceTagEdits &edits = {});
