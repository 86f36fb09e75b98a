// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "piece/PieceTags.h"
#include "piece/TrackTime.h"
#include "plan/CueSheet.h"
#include "plan/SilenceFinder.h"
#include "plan/TrackList.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// The pieces a recording is cut into, each a stretch of samples of what a
// gapless decoder plays of the whole source, and the names and titles they
// get. No file is read or written here.

// One piece: samples `from` up to `to` (not included).
struct PlannedPiece
{
    qint64 from = 0;
    qint64 to = 0;
    // Its own title and performer for its tag; an empty performer leaves
    // the source's.
    QString title;
    QString performer;
    // The performer a name's {performer} stands for: the piece's, else the
    // source's.
    QString namePerformer;
    // The TRACK number a cue sheet gives it; 0 without one.
    int track = 0;
    // Set when its end lies before where the plan first put it, though it
    // is the last piece: it ends there, not at the end of the source.
    bool endMoved = false;
    // Tags set for it by name (artist, album, albumartist, year, genre,
    // comment, title, track), over the source's and the plan's.
    QMap<QString, QString> tagsGiven;

    bool operator==(const PlannedPiece &) const = default;
};

// A stretch of the source that no piece of a plan holds: what lies before
// the first track, label or chapter, or between and after region labels.
struct LeftOut
{
    qint64 from = 0;
    qint64 to = 0;
    QString where; // "before track 1", "between the labels of lines 2 and 3"

    bool operator==(const LeftOut &) const = default;
};

struct PiecePlan
{
    // Why there are no pieces; empty when there are.
    QString problem;
    // Set when the problem lies in a value as given (places that do not
    // rise, one at the start, a length of no sample), not in the source.
    bool badValue = false;
    std::vector<PlannedPiece> pieces;
    // The album and its performer, from a cue sheet; empty otherwise.
    QString album;
    QString albumPerformer;
    // The stretches of the source in no piece, in order.
    std::vector<LeftOut> leftOut;
    // The number of the first piece: 0 when it holds what lies before the
    // first track (see keepLeadIn), as rippers number a hidden track.
    int firstNumber = 1;

    // A piece's number, from its index, and the count of the numbered
    // pieces (a piece 0 aside).
    int numberOf(size_t index) const { return firstNumber + int(index); }
    int total() const { return int(pieces.size()) - (firstNumber == 0 ? 1 : 0); }
};

// A place in the source: its sample, and how the user wrote it, for
// messages.
struct CutPoint
{
    qint64 sample = 0;
    QString text;
};

// The pieces from 0 to the first point, from each point to the next, and
// from the last to the end. The points must rise and lie inside the audio.
PiecePlan planAtPoints(const std::vector<CutPoint> &points, qint64 length, long rate);

// Pieces of `piece` each, from the start; the last one holds what is left.
// Each boundary is the sample playing at its place (k times the length), so
// the pieces do not drift when a length is not a whole number of samples.
PiecePlan planEvery(const TrackTime &piece, qint64 length, long rate);

// `count` pieces of one length, to the sample: each length / count samples
// long, the last also holding the samples the division leaves.
PiecePlan planParts(qint64 count, qint64 length);

// One piece per track of the sheet, from its INDEX 01 to the next track's,
// the last to the end, with the track's title and performer (the sheet's
// performer when the track names none). A pregap (INDEX 00) belongs to the
// track before it; what lies before track 1's INDEX 01 (its pregap, a
// hidden track) is left out.
PiecePlan planCueSheet(const CueSheet &sheet, qint64 length, long rate);

// One piece per line of a track list, from its time to the next line's,
// the last to the end, with the line's title; a region label's piece ends
// at its end, and what lies between or after the regions is left out, as is
// what lies before the first line. Two lines whose times fall on one
// sample, or a time at or past the end, are a problem naming the line.
PiecePlan planTrackList(const TrackList &list, qint64 length, long rate);

// One piece per chapter of the source's own tag, from its start to the
// next chapter's, the last to the end, titled by the chapter's title. No
// chapter, starts that do not rise, or one at or past the end are a
// problem naming the chapter.
PiecePlan planChapters(const std::vector<SourceChapter> &chapters, qint64 length, long rate);

// Makes what a plan leaves out before its first piece a piece of its own,
// number 0, untitled (see labelPieces); nothing when it leaves nothing out
// there.
void keepLeadIn(PiecePlan &plan);

// What a plan leaves out, as lines to print: each stretch ("0:00.000 to
// 4:10.000 before track 1 is in no piece"), and in all when more than one.
QStringList leftOutLines(const PiecePlan &plan, long rate);

// The cuts that silence gives: the middle of each stretch that has sound
// on both sides (one at the very start or end of the recording separates
// nothing). Then, while a piece is shorter than minimumLength (samples),
// the shortest joins its shorter neighbour (the one before on a tie): the
// cut between them is left out.
struct SilenceCut
{
    Silence silence;
    qint64 at = 0;
    bool kept = true;
};
std::vector<SilenceCut> silenceCuts(const std::vector<Silence> &silences, qint64 length, qint64 minimumLength);
// The pieces between the kept cuts.
PiecePlan planSilenceCuts(const std::vector<SilenceCut> &cuts, qint64 length);

// What a piece's tag says of itself, when the plan gave no title: the
// source's title (or, without one, its file name without the extension)
// followed by " (n/N)" (n its number, N the plan's total). Fills in every
// piece's title and namePerformer.
void labelPieces(PiecePlan &plan, const QString &sourceTitle, const QString &sourceArtist,
                 const QString &sourceBaseName);

// What a name's fields stand for beyond the piece itself: of the source,
// the sheet and the whole split.
struct NameFields
{
    QString sourceBaseName; // {source}: the source's file name without its extension
    QString album;          // {album}: the sheet's TITLE, else the source's album tag
    QString artist;         // {artist}: the sheet's PERFORMER, else the source's artist tag
    QString year;           // {year}
    long rate = 0;          // for {start} and {end}
    // Added to a name that does not end in an extension of MPEG audio: the
    // source's own (".mp2"); ".mp3" when empty.
    QString extension;
};

// A name pattern for the pieces' files, with the fields {n} (the piece's
// number, zero-padded to the width of the count), {title}, {performer},
// {source}, {album}, {artist}, {year}, {track} (a sheet's TRACK number,
// else the piece's, two digits at least), {start} and {end} (its places as
// mm.ss, whole minutes, the hours rolled into them) and {total} (the count
// of pieces). A "/" in the pattern makes folders: the folders and the file
// name are each made a name as below, and no field's text ever makes a
// folder.
class NamePattern
{
public:
    // Nothing, and *problem set, when the pattern names a field that does
    // not exist, is empty, starts or ends with "/", or has a folder that is
    // empty, "." or "..".
    static std::optional<NamePattern> parse(const QString &pattern, QString *problem);
    // A pattern for the text of a tag: any text, with the fields named in
    // `fields` (all of them when empty); nothing, and *problem set, when it
    // names another.
    static std::optional<NamePattern> parseText(const QString &pattern, QString *problem,
                                                const QStringList &fields = {});

    // The file name of piece number (from 1) of count, relative to the
    // folder of the pieces ("/" between its folders). A field's text is
    // made a name that FAT and exFAT disks take too: "/" and "\\" made "-",
    // : * ? " < > | and control characters "_", and dots and blanks at its
    // end left out (so "." and ".." are empty), so a title never names a
    // folder; dots that a field puts at the front of a folder or of the
    // name go too, so no title makes a hidden file. The extension (see
    // NameFields) is added when the name does not end in one of MPEG
    // audio. A folder or a name longer than a file name may be (255 bytes)
    // is shortened at its end (the extension kept), and *shortened set.
    // Empty (no name) when the name or one of its folders is empty or only
    // blanks.
    QString fileName(int number, int count, const PlannedPiece &piece, const NameFields &fields,
                     bool *shortened = nullptr) const;
    QString fileName(int number, int count, const PlannedPiece &piece, const QString &sourceBaseName) const
    {
        return fileName(number, count, piece, NameFields{sourceBaseName, {}, {}, {}, 0, {}});
    }

    // The pattern's text with the fields expanded as they are (no change
    // for a file name), for the text of a tag.
    QString text(int number, int count, const PlannedPiece &piece, const NameFields &fields) const;

    // Whether the pattern holds a "/" (names in folders of their own).
    bool makesFolders() const { return m_pattern.contains(QLatin1Char('/')); }

private:
    QString expand(const QString &part, int number, int count, const PlannedPiece &piece, const NameFields &fields,
                   bool asName) const;

    QString m_pattern;
};

// A place as a name's {start} and {end} write it: mm.ss, whole seconds,
// the hours rolled into the minutes ("03.15", "75.02").
QString nameTimeText(qint64 sample, long rate);

// The default name pattern (the extension is added: ".mp3", or the
// source's own).
inline const QString kDefaultNamePattern = QStringLiteral("Split - {source} - {n}");
// The default for pieces that a sheet, a list or chapters give titles.
inline const QString kTitledNamePattern = QStringLiteral("{n} - {title}");

// Why these names cannot all be made: an empty one, one too long for a
// file name, or two pieces of one name, also where they differ only in
// letter case (Unicode case folding), which is one name on FAT and exFAT;
// empty when they can. Takes time in proportion to the count.
QString namesProblem(const QStringList &names);

// The line that says which pieces' names were shortened (by their
// numbers), to fit a file name.
QString shortenedNamesText(const QStringList &numbers);

// A place as [h:]mm:ss.fff, to the nearest millisecond.
QString clockText(qint64 sample, long rate);
