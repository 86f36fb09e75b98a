// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The tags a piece carries: the source's, read and rendered by TagLib, with
// what belongs to the piece itself put over them.

// Where the piece lies in what a gapless decoder plays of the source, in
// milliseconds; `toMs` may lie past the end (a piece to the end).
struct PieceSpan
{
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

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
    std::optional<QString> year;
    std::optional<QString> genre;
    std::optional<QString> comment;
    // When the source has no ID3v2 tag: a new one holding what its ID3v1
    // tag says and these fields (with neither, there is still no tag).
    bool tagWhenNone = false;
    // The piece's place in the source, for the chapters: those that lie
    // inside it are kept, moved to its own timeline and clipped at its
    // edges. Without it no chapter is kept.
    std::optional<PieceSpan> span;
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
    // The source's ID3v2 tag with every frame (pictures included), in its
    // own version (2.3, else 2.4); empty when it has none. Frames that state
    // a length, a place or a loudness of the whole source are left out, as
    // no longer true of a piece: TLEN, the ReplayGain and volume frames
    // (TXXX:REPLAYGAIN_*, RVA2, RVAD), ETCO, SYLT, SYTC, MLLT, SEEK, ASPI
    // and POSS; chapters outside the span too.
    QByteArray id3v2;
    // The source's ID3v1 tag (128 bytes), for a piece that reaches the end
    // of the source; empty when it has none.
    QByteArray id3v1;
    // The source's APE tag at its end (rendered by TagLib, with the same
    // edits), which goes before the ID3v1 tag behind a piece that reaches
    // the end; empty when it has none.
    QByteArray ape;
    // What the source's own tags (ID3v2, else ID3v1) give as its title,
    // artist, album and year; empty when they give none.
    QString title;
    QString artist;
    QString album;
    QString year;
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

// The source's tags read once, for the many pieces of a split: each
// piece's tags are made from what was read, in time that grows with the
// tag and not with the pieces made before (a source with thousands of
// chapters, or a large picture, is read and taken apart once).
class SourceTags
{
public:
    // Reads them through a source already open, which must stay open while
    // this lives.
    explicit SourceTags(int sourceFd);
    ~SourceTags();
    SourceTags(const SourceTags &) = delete;
    SourceTags &operator=(const SourceTags &) = delete;

    // What the source's own tags say: its title, artist, album, year and
    // chapters (no bytes).
    const PieceTags &source() const { return m_source; }
    // The tags of one piece: the bytes pieceTags gives with these edits,
    // and the source's title, artist, album and year (not its chapters).
    PieceTags piece(const PieceTagEdits &edits);

private:
    struct Parsed;
    void read();

    int m_sourceFd;
    PieceTags m_source;
    std::unique_ptr<Parsed> m_parsed;
};
