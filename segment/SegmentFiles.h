#pragma once

#include <QString>
#include <QtGlobal>

// The file-level rules of making a segment: naming the output and copying a
// byte range of the source into it. No widget is involved here.

// Everything up to and including the last "/" (empty when there is none).
QString folderPart(const QString &path);
// Everything after the last "/".
QString fileNamePart(const QString &path);

// The default output name: the source's folder, "Split - ", the source's
// file name. "/music/song.mp3" gives "/music/Split - song.mp3".
QString defaultOutputName(const QString &sourcePath);

// The extension rule: the extension is the text from the last dot to the
// end, unless a "/" follows that dot. When it is not ".mp3" in any letter
// case, ".mp3" is appended.
QString withMp3Extension(const QString &name);

// True when both paths name the same file on disk (the same file, another
// spelling of it, a symbolic link or a hard link to it). False when either
// does not exist.
bool isSameFile(const QString &a, const QString &b);

// The outcome of copying a range.
struct CopyResult
{
    enum class Status {
        Ok,
        SourceUnreadable, // the source could not be opened or positioned
        OutputIsSource,   // the output names the source file itself: nothing was touched
        OutputFailed,     // the output could not be created, written, flushed or closed
    };
    Status status = Status::Ok;
    qint64 bytesWritten = 0;
    QString errorText; // the system's text for OutputFailed / SourceUnreadable
};

// Copies the bytes of the source from start up to start + count, or to the
// end of the source when that comes first, into a new file at outputPath
// (an existing file is replaced). Reads go in blocks of 8192 bytes with one
// buffer and never ask for more than is left to copy. Succeeds only when
// every byte reached the disk.
CopyResult copyRange(const QString &sourcePath, const QString &outputPath, qint64 start, qint64 count);
