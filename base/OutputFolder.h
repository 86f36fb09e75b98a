// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The folder that pieces are written into, by the bytes of its name (which
// need not be UTF-8): whether they can be, making it, and what is in it.

// Whether a name relative to a folder stays in that folder or below: not
// absolute, and never climbing above where it starts ("cd1/../album.mp3"
// stays, "../music/album.mp3" does not). A cue sheet's recording must.
bool staysBeside(const QString &name);

// The folder a file lies in, as its name spells it, without a "/" at its
// end: empty for the current one.
QString folderOf(const QString &path);

// The folder as the system is to be given it: "." for the current one.
QByteArray folderBytes(const QString &folder);

// Makes a folder and those above it that are missing, by the bytes of its
// name. False with errno set when one cannot be made.
bool makeFolders(const QByteArray &path);

// Why the pieces cannot be written into the folder, or nothing when they
// can: it must be a folder that may be written, or one that can be made
// under the nearest folder that exists.
std::optional<QString> folderProblem(const QString &folder);

// The names in a folder, case-folded: none when it does not exist yet,
// nothing when it cannot be read.
std::optional<QSet<QString>> foldedNamesIn(const QByteArray &folder);
