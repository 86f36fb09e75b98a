// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>

// The one way this program writes a file.
//
// The bytes go into a new temporary file in the folder of the name given
// (an unnamed one, O_TMPFILE, where the file system has them; otherwise a
// hidden name beside it), and the file takes the name by rename only when
// commit() finds it complete. Until then whatever stood under the name is
// untouched: a refusal, a full disk, a signal or a crash leaves it whole,
// and no temporary file behind (a named one is removed by the program's
// signal handler, see below, or by discard()).
//
// - A name that exists is replaced, never written through: a symbolic link
//   is replaced by the new file (what it points to is left alone), a hard
//   link too (the other names keep the old bytes). A replaced regular file
//   keeps its permission bits; a new file gets 0666 less the umask.
// - A name that is, or leads to, a device, a FIFO or a socket (/dev/null, a
//   named pipe, a terminal) is opened and written through as named.
// - "-" and "/dev/stdout" are standard output, written through descriptor 1
//   as the program was given it (so ">> file" appends); "/dev/stderr" and
//   "/dev/fd/N" (also "/proc/self/fd/N") are the descriptors already open.
// - The file given as `source` (the file being read) is never replaced or
//   written under any name: open() refuses it before anything is made.
// - With Existing::Keep, an existing name is never replaced: the commit
//   fails with EEXIST, atomically (a link or a rename that refuses to
//   replace), so a file that appears meanwhile is kept as well.
class OutputFile
{
public:
    enum class Existing { Replace, Keep };

    // open() and commit() return 0, an errno value, or this: the name is
    // the source (under some name), so nothing was made.
    static constexpr int IsSource = -1;

    explicit OutputFile(const QString &path, Existing existing = Existing::Replace);
    // An output that was not committed is discarded.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    int open(const struct stat *source = nullptr);

    // Whether the bytes go to a temporary file, which may be written out of
    // order (writeAt, truncateTo) and is taken back by discard(); otherwise
    // they go straight to a device, a pipe or a descriptor.
    bool isTemporary() const { return m_kind == Kind::Temporary; }
    int descriptor() const { return m_fd; }
    qint64 written() const { return m_written; }

    // All n bytes at the end; 0 or the errno value. A write that makes no
    // progress is a full disk (ENOSPC).
    int write(const char *data, qint64 n);
    int write(QByteArrayView bytes) { return write(bytes.data(), bytes.size()); }
    // Up to n bytes of the regular file `source` from `from` at the end,
    // copied by the kernel from file to file (a temporary file only): the
    // count copied, 0 where the kernel copies no further (the end of the
    // source, another file system, a file of the kernel's that holds fewer
    // bytes than it claims), or -1 with errno set.
    qint64 copyFrom(int source, qint64 from, qint64 n);
    // Bytes at a place already written, and cutting back (a temporary file
    // only).
    int writeAt(qint64 at, QByteArrayView bytes);
    int truncateTo(qint64 size);

    // Completes the file: it is closed (checked) and takes the name. Where
    // it replaces a file, its bytes reach the disk first (checked), so that
    // a crash of the system leaves the old file or the new one; a new name
    // is taken at once, as cp takes it. 0 or the errno value; on a failure
    // nothing of it is left.
    int commit();
    // Takes back what was written (a temporary file is removed; what goes
    // straight through cannot be taken back).
    void discard();

    // Whether a name is written through rather than replaced: a standard
    // descriptor's name, or one that leads to something not a regular file
    // or a folder. Lets a writer choose its way before opening (a FIFO must
    // be opened once only).
    static bool writesThrough(const QString &path);

    // Makes every later temporary file a named one, as on a file system
    // without unnamed files (FAT); for the tests of that way.
    static void useNamedTemporaryFiles(bool named);
    // How many files were sent to the disk before they took their names
    // (those that replaced a file), for the tests of that rule.
    static qint64 syncsSoFar();

private:
    enum class Kind { None, Temporary, Through };

    // Sends what was written since the last time to the disk, without
    // waiting, once there is enough of it.
    void startWriteBack();
    // The folder of the name, opened once (or pinned, see PinnedFolder),
    // and the name's last part in it.
    int openFolder();
    void closeFolder();

    QByteArray m_path;
    QByteArray m_name;          // the last part of m_path
    int m_folderFd = AT_FDCWD; // until the folder is opened
    bool m_ownsFolder = false;
    Existing m_existing;
    Kind m_kind = Kind::None;
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_unnamed = false;   // an O_TMPFILE file, named only in commit()
    QByteArray m_tempName;    // a named temporary file, in the folder
    int m_slot = -1;          // its place among the names the signal handler removes
    qint64 m_written = 0;
    qint64 m_writeBackFrom = 0; // where the bytes not yet sent to the disk begin
    const struct stat *m_source = nullptr;
    struct stat m_sourceInfo = {};
};

// While one lives, the files made in the folder it pinned go through the
// descriptor it opened (by the folder's name as the file's name spells it),
// so that the pieces of a split made one after another in one folder open it
// once, and a folder renamed or replaced by a link meanwhile cannot send a
// piece elsewhere: it follows the folder it opened. One folder at a time, so
// that pieces spread over thousands of folders hold one descriptor.
class PinnedFolder
{
public:
    PinnedFolder() = default;
    ~PinnedFolder();
    PinnedFolder(const PinnedFolder &) = delete;
    PinnedFolder &operator=(const PinnedFolder &) = delete;

    // Opens the folder (empty: the current one) in place of the one held,
    // unless it is that one. 0 or the errno value.
    int pin(const QByteArray &folder);
};

// Signals that end the program (SIGINT, SIGTERM, SIGHUP, and the others
// whose default ends it) remove the named temporary files of every open
// OutputFile, write the message set here (if any) to standard error, and
// then end the program as the signal would have. The handler is put in
// place where the signal's disposition is the default; a signal that is
// ignored (as nohup does) stays ignored. The message is copied now, so the
// handler only writes it; an empty one clears it.
void setInterruptMessage(QByteArrayView message);
