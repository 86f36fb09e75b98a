// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <sys/stat.h>

// The one check of every file a split will write (each piece of each
// source, and a cue sheet of them), made before the first byte of any is
// written; a dry run makes the same check. Files are told apart by what they
// are (base/FileIdentity), never by how their names are spelled.

// A file the run will write.
struct Target
{
    QString path;  // as given to the system and shown to the user
    QString label; // what it is, for the messages: "piece 2", "piece 2 of a.mp3"
    int owner = 0; // whose it is: the source (from 0) whose pieces it holds
    bool sheet = false; // the cue sheet of the pieces (--write-cue), whose folder must exist
    int number = 0;     // a piece's number among its source's (from 1)
    QString source;     // the source whose pieces it holds, as given
};

// A file the run reads or writes to, which no target may replace under any
// name: a source, a cue sheet or a track list read, standard output.
struct GuardedFile
{
    struct stat info = {};
    QString what;   // "the MP3 you are splitting", "the cue sheet", ...
    int owner = -1; // the source it belongs to; -1: the whole run's
    QString path;   // a source's name, said to the pieces of another
    bool isSource = false;
    bool readFrom = false; // a sheet or a list the pieces are read from
};

// What the check found. A target of an owner with a problem is not looked
// at further; the problems come in the order of the targets.
struct TargetReport
{
    struct Problem
    {
        int owner = 0;
        bool sheet = false;
        QString text;
    };
    std::vector<bool> replaces; // each target's name holds a file (or a link) that the run would replace
    std::vector<Problem> problems;

    // Whether the owner had a problem.
    bool failed(int owner) const;
};

// Checks the targets:
// - their folders can be written, or made (a link that leads nowhere on the
//   way cannot be made a folder);
// - no two are one file: the same folder (by device and inode) and the same
//   name where letter case does not count; `collisionHint` is added to the
//   message when they belong to different sources;
// - none is a guarded file, under any name or link;
// - a name that exists holds a regular file, or a link (which is replaced,
//   never written through): a folder, a pipe, a device or a socket is
//   refused, and so is a file the system keeps from being replaced
//   (immutable or append-only);
// - with keepExisting, no name exists at all.
TargetReport checkTargets(const std::vector<Target> &targets, const std::vector<GuardedFile> &guarded,
                          bool keepExisting, const QString &collisionHint);
