// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/OutputFile.h"

#include <QString>

// The works that cut one piece of a source: --split-bytes and --split-time.
// Each returns the exit status (see runBatchIfRequested); the new file is
// named by outputName, and a report of what was made is printed.

// The bytes FIRST:END (range, END not included) of the source, copied as
// they are.
int cutBytes(const QString &range, const QString &sourcePath, const QString &output, OutputFile::Existing existing);

// The piece FROM-TO (range) of the source, to the sample, or at whole frames;
// with the source's tags unless `tags` is false.
int cutTime(const QString &range, const QString &sourcePath, const QString &output, bool wholeFrames, bool tags,
            OutputFile::Existing existing);
