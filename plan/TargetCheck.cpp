// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/TargetCheck.h"

#include "base/FileIdentity.h"
#include "base/FileDescriptor.h"
#include "base/OutputFolder.h"
#include "base/Text.h"
#include "piece/SegmentFiles.h"

#include <QHash>
#include <QSet>

#include <map>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Whether the system keeps the file (or the entries of the folder) as they
// are, whoever asks: immutable, or open to appending only. A rename over such
// a file, or into such a folder, fails however the run goes.
bool keptBySystem(const QByteArray &path, bool folder)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the process's own. O_NOFOLLOW makes the open fail on a symbolic link,
    // so a link as a file is answered with false, while a folder may be reached through one.
    FileDescriptor fd(::open(path.constData(),
                             O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (folder ? O_DIRECTORY : O_NOFOLLOW)));
    if (!fd.isOpen())
        return false;
    int flags = 0;
    // A file system without these flags fails here and counts as not keeping the file: true is
    // returned only when a flag was really read.
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

} // namespace

// Matches an owner's problems of both kinds, with its sheet and with its pieces.
bool TargetReport::failed(int owner) const
{
    for (const Problem &problem : problems) {
        if (problem.owner == owner)
            return true;
    }
    return false;
}

// Goes through the targets in order, testing the folder, then the name, then whatever stands under
// that name; an owner's first problem ends the checks for that owner alone. What exists is
// gathered on the way, and only a second pass turns it into problems when keepExisting is set.
TargetReport checkTargets(const std::vector<Target> &targets, const std::vector<GuardedFile> &guarded,
                          bool keepExisting, const QString &collisionHint)
{
    TargetReport report;
    // Runs parallel to targets, by index. An entry set before its owner meets a problem stays
    // true, so it has to be read together with failed().
    report.replaces.assign(targets.size(), false);
    QSet<int> stopped; // owners with a problem
    // Records the problem and stops the owner in one step. It doesn't leave the loop, so each call
    // in the loop is followed by continue or is the last thing before one.
    const auto refuse = [&](const Target &target, const QString &text) {
        report.problems.push_back({target.owner, target.sheet, text});
        stopped.insert(target.owner);
    };
    const auto cannotSave = [](const Target &target, const QString &why) {
        return target.sheet
            ? QStringLiteral("the cue sheet cannot be written to %1: %2; nothing was written").arg(target.path, why)
            : QStringLiteral("%1 cannot be saved as %2: %3").arg(target.label, target.path, why);
    };

    // Each folder once: whether it can be written or made, and whether it
    // is there yet.
    struct FolderState
    {
        // Used as it stands for a piece, but wrapped in the sheet's own wording for a sheet.
        std::optional<QString> problem;
        bool exists = false;
        bool kept = false;
    };
    QHash<QString, FolderState> folders;
    QHash<NameKey, qsizetype> keys;                        // each target's key, and the first with it
    // Keyed by device and inode, so it finds two different names that lead to one file, which the
    // name keys can't show.
    std::map<std::pair<dev_t, ino_t>, qsizetype> existing; // the files that stand under targets' names
    QHash<int, QStringList> existingOf;                    // each owner's pieces' names that exist
    QHash<int, QString> existingSheetOf;                   // and its sheet's name, when that exists

    const auto noteExisting = [&](const Target &target) {
        if (target.sheet)
            existingSheetOf.insert(target.owner, target.path);
        else
            existingOf[target.owner] << target.path;
    };

    for (qsizetype i = 0; i < qsizetype(targets.size()); ++i) {
        const Target &target = targets[size_t(i)];
        // Targets skipped here claim no name, so they can't collide with another owner's. Those
        // the owner claimed before its problem stay claimed.
        if (stopped.contains(target.owner))
            continue;
        const QString folder = folderOf(target.path);
        auto state = folders.find(folder);
        if (state == folders.end()) {
            FolderState found;
            found.problem = folderProblem(folder);
            struct stat info = {};
            // Something other than a folder under this name counts as not there, and the flags are
            // then not asked for.
            found.exists = ::stat(folderBytes(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode);
            found.kept = found.exists && keptBySystem(folderBytes(folder), true);
            state = folders.insert(folder, found);
        }
        if (target.sheet && !state->exists) {
            // A sheet goes into a folder that is there: it names the source
            // from where it lies.
            struct stat info = {};
            // When stat succeeds, the name is there but is no folder, and errno holds nothing of
            // use; hence ENOTDIR.
            const int error = ::stat(folderBytes(folder).constData(), &info) != 0 ? errno : ENOTDIR;
            refuse(target, cannotSave(target, systemErrorText(error)));
            continue;
        }
        // A piece, unlike a sheet, gets past this point with its folder still missing, as long as
        // folderProblem finds nothing against it.
        if (state->problem) {
            refuse(target, target.sheet ? cannotSave(target, *state->problem) : *state->problem);
            continue;
        }
        if (state->kept) {
            refuse(target, cannotSave(target, QStringLiteral("the folder %1 is immutable or append-only, so no "
                                                             "file can be made in it")
                                                  .arg(folder.isEmpty() ? QStringLiteral(".") : folder)));
            continue;
        }

        // One file under two names.
        NameKey key;
        if (!nameKeyOf(target.path, key)) {
            refuse(target, cannotSave(target, systemErrorText(errno)));
            continue;
        }
        // The later target is the one refused: if targets 0 and 3 share a key, `first` gives 0,
        // and the problem goes to the owner of target 3.
        if (const auto first = keys.constFind(key); first != keys.cend()) {
            const Target &other = targets[size_t(*first)];
            if (target.sheet || other.sheet) {
                refuse(target, cannotSave(target.sheet ? target : other, QStringLiteral("a piece goes there")));
            } else if (other.owner == target.owner) {
                refuse(target, QStringLiteral("pieces %1 and %2 would be written to one file, %3 and %4 are the same")
                                   .arg(other.number)
                                   .arg(target.number)
                                   .arg(other.path, target.path));
            } else {
                refuse(target, QStringLiteral("the pieces of %1 and of %2 would both be named %3%4")
                                   .arg(other.source, target.source, target.path, collisionHint));
            }
            continue;
        }
        // Claimed before the file itself is looked at, so a target refused further down still
        // holds its name against later ones.
        keys.insert(key, i);

        const QByteArray bytes = nameBytes(target.path);
        struct stat entry = {};
        // lstat looks at the entry itself, so a link that leads nowhere is still seen as a name in
        // use.
        if (::lstat(bytes.constData(), &entry) != 0)
            continue; // a new name
        // From here `entry` describes the name itself and `info` the file it leads to; they differ
        // only for a link that could be followed.
        struct stat info = entry;
        if (S_ISLNK(entry.st_mode) && ::stat(bytes.constData(), &info) != 0) {
            // A link that leads nowhere is replaced like a file.
            report.replaces[size_t(i)] = true;
            noteExisting(target);
            continue;
        }
        const GuardedFile *guard = nullptr;
        for (const GuardedFile &file : guarded) {
            // Compares the files' stat data, not their paths, so a source reached under another
            // name or through a link is still recognised.
            if (sameFile(info, file.info)) {
                guard = &file;
                break;
            }
        }
        if (guard) {
            QString what = guard->what;
            // A negative owner marks a guarded file tied to no owner here, which keeps its own
            // description.
            if (guard->isSource && guard->owner != target.owner && guard->owner >= 0)
                what = QStringLiteral("%1, another MP3 this run splits").arg(guard->path);
            const QString never = guard->isSource ? QStringLiteral(", and the original is never altered") : QString();
            refuse(target, target.sheet
                               ? cannotSave(target, QStringLiteral("that is %1%2")
                                                        .arg(what, guard->readFrom ? QStringLiteral(" the pieces are read from")
                                                                                   : never))
                               : QStringLiteral("%1 cannot be saved as %2, because that is %3%4; choose another "
                                                "--name or --output-dir")
                                     .arg(target.label, target.path, what, never));
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            // Only a regular file is replaced: a pipe would hold the run
            // until something reads it, a device would take a piece and keep
            // nothing, and a folder is never a piece.
            refuse(target, cannotSave(target, S_ISSOCK(info.st_mode) ? QStringLiteral("it is a socket, not a regular file")
                                                                     : notRegularText(info)));
            continue;
        }
        // emplace leaves an earlier entry alone and returns it. With a.mp3 as target 0 and b.mp3
        // as target 1, both hard links to one inode, the keys differ, but the second emplace adds
        // nothing and other->second is 0.
        const auto [other, added] = existing.emplace(std::make_pair(info.st_dev, info.st_ino), i);
        if (!added) {
            const Target &first = targets[size_t(other->second)];
            refuse(target, target.sheet || first.sheet
                               ? cannotSave(target.sheet ? target : first, QStringLiteral("a piece goes there"))
                               : QStringLiteral("pieces %1 and %2 would be written to one file, %3 and %4 are the same")
                                     .arg(first.number)
                                     .arg(target.number)
                                     .arg(first.path, target.path));
            continue;
        }
        // A link is exempt: a rename over it replaces the link, not the file it leads to, so that
        // file's flags don't matter.
        if (!S_ISLNK(entry.st_mode) && keptBySystem(bytes, false)) {
            refuse(target, cannotSave(target, QStringLiteral("it is immutable or append-only, so it cannot be replaced")));
            continue;
        }
        report.replaces[size_t(i)] = true;
        noteExisting(target);
    }

    // Waits until the first pass is over, as an owner's list is complete only then. Owners already
    // stopped keep just the problem they have.
    if (keepExisting) {
        // Each owner's names that exist, together: the user sees them all.
        for (const Target &target : targets) {
            const int owner = target.owner;
            if (stopped.contains(owner) || (!existingOf.contains(owner) && !existingSheetOf.contains(owner)))
                continue;
            // Later targets of the same owner are then passed over, so its names are reported
            // once.
            stopped.insert(owner);
            // take gives an empty string for an owner without a sheet on record. An owner with
            // both a sheet and pieces in place gets two problems, the sheet's first.
            if (const QString sheet = existingSheetOf.take(owner); !sheet.isEmpty()) {
                report.problems.push_back(
                    {owner, true,
                     QStringLiteral("%1 already exists, and --no-overwrite keeps what exists; nothing was written")
                         .arg(sheet)});
            }
            const QStringList pieces = existingOf.take(owner);
            if (pieces.isEmpty())
                continue;
            // Two names give "2 pieces' files already exist", a single one "a piece's file already
            // exists".
            report.problems.push_back(
                {owner, false,
                 QStringLiteral("%1 already %2, and --no-overwrite keeps what exists: %3; nothing was written")
                     .arg(pieces.size() == 1 ? QStringLiteral("a piece's file")
                                             : QStringLiteral("%1 pieces' files").arg(pieces.size()),
                          pieces.size() == 1 ? QStringLiteral("exists") : QStringLiteral("exist"),
                          listOfNames(pieces))});
        }
    }
    return report;
}
