// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include "base/FileIdentity.h"

struct stat;

// Standard output of the work without a window, and the names that stand
// for a file already open rather than a place for a new one.

// Writes to standard output, keeping the reason of the first write that
// fails for finishStandardOutput.
void writeStandardOutput(QByteArrayView bytes);

// Flushes standard output and returns status, or 1 in place of a success
// when what was printed could not be written (a message says so).
int finishStandardOutput(int status);

// Whether the file named is the one that standard output writes to: named
// as "-" or /dev/stdout, or by the name it was redirected to.
bool isStandardOutput(const QString &path);

// Whether a name leads to a descriptor of a process (/dev/stdout,
// /dev/stderr, /dev/fd/3, /proc/self/fd/1): it stands for a file already
// open, whatever that file is, and is never a place for a new file. Follows
// the name's links as the system would, and looks at the folder each one
// lies in.
bool namesDescriptor(const QString &name);

// Whether writing a new file under the name would replace something that
// stands there: a file, a folder's entry of any kind, a link (also one that
// leads nowhere). A descriptor of the process (/dev/stdout), a device and a
// pipe are written as they are, and replace nothing.
bool replacesExisting(const QString &path);
