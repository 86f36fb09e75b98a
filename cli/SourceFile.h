// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mpeg/MpegScan.h"

#include <QString>

// The source, opened once: everything read of it goes through this
// descriptor. Only a regular file is a source: a pipe would keep the work
// waiting for a writer (it is refused at once, without waiting), and a
// device has no length to measure or cut. Not open when it cannot be read,
// with the reason in `problem`.
MpegFile openSourceFile(const QString &path, QString &problem);
