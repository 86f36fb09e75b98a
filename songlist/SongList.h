// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QString>
#include <optional>

#include <dirent.h>

class QIODevice;

// Song lists of one folder, without a window: which files are listed, in
// what order, and how the names become lines. A name is kept as the bytes it
// has on disk, so a name that is not valid UTF-8 is listed unchanged.
namespace SongList {

// What to list and how to group it.
struct Options
{
    // List only the names that the pattern "*." and this text matches, as
    // a wildcard: "*" any run of characters, "?" any one, letter case
    // ignored ("mp?" lists a.mp3 and b.MP2, "tar.gz" lists a.tar.gz). An
    // empty text lists the names without an extension. Unset: every file.
    std::optional<QString> extension = QStringLiteral("MP3");
    // Group the names under the artist in front of the first occurrence of
    // this text (letter case counts; an empty text is never found). Unset:
    // one line per name, as it stands.
    std::optional<QString> separator = QStringLiteral("-");
};

// The line under each artist.
inline constexpr char kRule[] = "--------------------------";

// A folder's list: the names found, in the list's order, and the lines made
// of them (without line ends).
struct Listing
{
    QList<QByteArray> names;
    QList<QByteArray> lines;
};

// The whole list of a folder: its names searched, sorted and grouped into
// lines. Every song list, the window's and the command line's, is made
// here. An unreadable folder is an AppError with the system's text.
Listing listFolder(const QString &folder, const Options &options);
// The lines of listFolder alone.
QList<QByteArray> folderLines(const QString &folder, const Options &options);

// The names of the entries of folder that are not folders, unsorted: hidden
// files and links to files included; ".", "..", subfolders and links to
// folders left out. Throws AppError when the folder cannot be opened, or
// when reading it fails part-way.
QList<QByteArray> searchFolder(const QString &folder, const std::optional<QString> &extension);

// How searchFolder reads the next entry of an open folder: readdir, unless
// a test replaces it to make a read fail part-way (no file system at hand
// fails on demand). Returns the reader it replaces; nullptr restores readdir.
using EntryReader = dirent *(*)(DIR *);
EntryReader setEntryReader(EntryReader reader);

// The collator of the list's order for the user's locale: letter case
// ignored; under the C or POSIX locale, the language-neutral order.
QCollator listCollator(const QLocale &locale = QLocale());

// Sorts names in place as a person expects: the collator's order of each
// name with its hyphens and apostrophes taken out, ties broken by the
// collator's order of the whole name, then by the bytes. The sort keys are
// computed once per name.
void sortNames(QList<QByteArray> &names, const QCollator &collator = listCollator());

// The lines for sorted names: one per name as it stands, or, with a
// separator, a heading (a one-blank gap after the first group, the artist,
// the rule) whenever the artist changes and each title indented by two
// blanks. The title begins after the whole separator.
QList<QByteArray> groupLines(const QList<QByteArray> &names, const std::optional<QString> &separator);

// Where the list's text file goes in folder: "Tempfile.txt" joined to it by
// joinPath ("/Tempfile.txt" for the root).
QString textFilePath(const QString &folder);

} // namespace SongList
