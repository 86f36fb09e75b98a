// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The history file (zo3rez.ini): the split count in [Stat] "Number" and the
// folder of the last chosen source in [History] "Last Dir".

// The stored count of created segments. A missing, empty or non-numeric
// value counts as 0: the count is a statistic and must never stop a split.
qint32 ReadSplitCount(const QString &historyPath);
// Adds n to the stored count (32-bit, wrapping on overflow) and writes the
// sum. Raises AppError "Unable to write to <path>" when the file cannot be
// written.
void AddToSplitCount(qint32 n, const QString &historyPath);

// "Last Dir", or empty when missing.
QString readLastDir(const QString &historyPath);
// Writes "Last Dir" (a folder with its trailing separator).
void writeLastDir(const QString &folder, const QString &historyPath);

// Creates the history file with [Stat] Number=0 when no file exists at the
// path; an existing file is left untouched. Raises AppError "Unable to write
// to <path>" when it cannot be created.
void createHistoryFileIfMissing(const QString &historyPath);
