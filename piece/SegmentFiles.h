// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/OutputFile.h"

#include <QString>
#include <QtGlobal>

#include <sys/stat.h>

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
// end, unless a "/" follows that dot. When it is not ".mp3" (ASCII letters in
// any case), ".mp3" is appended: "part.wav" gives "part.wav.mp3", "part.Mp3"
// stays as it is.
QString withMp3Extension(const QString &name);

// The extension of an MPEG audio file a name ends in (".mp3", ".mp2",
// ".mp1" or ".mpa", ASCII letters in any case), in small letters; empty
// when it ends in none.
QString mpegAudioExtension(const QString &name);

// The extension rule of a new file cut from a source: a name that ends in
// an extension of MPEG audio keeps it ("piece.mp2"); any other gets the
// source's, when that is one ("talk.mp2" gives ".mp2" for a stream of
// layer II), else ".mp3".
QString withAudioExtension(const QString &name, const QString &sourcePath);

// The outcome of copying a range.
struct CopyResult
{
    enum class Status {
        Ok,
        SourceUnreadable, // the source could not be opened or positioned: nothing was made
        ReadFailed,       // a read of the source failed part-way through the copy
        OutputIsSource,   // the output names the source file itself: nothing was touched
        OutputFailed,     // the output could not be created, written, flushed or closed
        SourceEnded,      // the whole range was required and the source ends before it
    };
    Status status = Status::Ok;
    qint64 bytesWritten = 0; // bytes that reached the output (also on failure)
    // The system's text for every failure but OutputIsSource; for
    // SourceEnded, how many of the bytes asked for the source held.
    QString errorText;
};

// Whether copyRange may stop at the end of the source, or must copy the
// whole range.
enum class WholeRange { NotRequired, Required };

// How copyRange moves the bytes: in blocks of 8192 bytes through one buffer
// (the window's copy by bytes), or as fast as the system allows (the command
// line's copies): the kernel copies from file to file itself where it can,
// and otherwise the bytes go in large blocks.
enum class CopyWay { Blocks, Fastest };

// Copies the bytes of the source from start up to start + count, or to the
// end of the source when that comes first, into the file at outputPath,
// written as OutputFile writes every file: a new file that takes the name
// when complete (an existing file or a link in the way is replaced; with
// OutputFile::Existing::Keep an existing name is kept and the copy fails
// with EEXIST's text), a device or standard output written through. With
// CopyWay::Blocks, reads go in blocks of 8192 bytes with one buffer and
// never ask for more than is left to copy. Succeeds only when every byte
// reached the file.
//
// With WholeRange::Required, a source that ends before start + count is a
// failure (SourceEnded): found before the output is opened when the source
// is already too short, and treated as a failed read when it becomes
// shorter during the copy.
//
// - The source is never written: an output that is the source under any
//   name gives OutputIsSource before anything is made.
// - A start at or past the end of the source copies nothing (an empty file).
//   A negative start cannot be a read position: SourceUnreadable, and no
//   output is made. A negative count holds no bytes, like 0: an empty file.
// - A source that is not a regular file (a FIFO, a device) is
//   SourceUnreadable at once, without waiting for a writer.
// - When anything fails, whatever stood under the output's name before is
//   left whole and nothing of the copy is left behind (bytes written through
//   to a device or standard output cannot be taken back).
// - A source whose size or time of change differs from when it was opened,
//   before or after the copy, is ReadFailed (sourceChangedText()).
CopyResult copyRange(const QString &sourcePath, const QString &outputPath, qint64 start, qint64 count,
                     WholeRange whole = WholeRange::NotRequired,
                     OutputFile::Existing existing = OutputFile::Existing::Replace, CopyWay way = CopyWay::Blocks);
// The same from a source already open, as fstat found it when it was opened
// (the descriptor's file offset is not used).
CopyResult copyRange(int sourceFd, const struct stat &sourceInfo, const QString &outputPath, qint64 start,
                     qint64 count, WholeRange whole = WholeRange::NotRequired,
                     OutputFile::Existing existing = OutputFile::Existing::Replace, CopyWay way = CopyWay::Blocks);

// Why a source that is not a regular file is not read ("it is a pipe, not a
// regular file").
QString notRegularText(const struct stat &info);
// Whether the open source's size or time of change is no longer as `first`.
bool sourceChanged(int fd, const struct stat &first);
QString sourceChangedText();
// The failure an OutputFile error makes: OutputIsSource, or OutputFailed
// with the system's text.
CopyResult outputFailure(int error, qint64 bytesWritten = 0);
