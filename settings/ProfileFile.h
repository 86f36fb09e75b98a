// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Profile (INI) files, read and written by the classic profile-string rules:
// section and key names match regardless of letter case; a write replaces the
// value in place, appends a missing key at the end of its section or a
// missing section at the end of the file, and creates a missing file; lines
// end in CR LF; every other line of the file is kept byte for byte.

// The value of key in section of the file at path, at most 2047 characters,
// without blanks around it and without a pair of enclosing quotes;
// defaultValue, without its trailing blanks, when the file, section or key is
// missing. The parsing rules in detail are in ProfileFile.cpp.
QString readProfileString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &path);

// Writes key=value into section of the file at path, atomically (a new file
// that takes the name when complete, base/OutputFile): a crash leaves the
// old file or the new one, and a link in its place is replaced. Raises AppError "Unable to write to
// <path>" when the file cannot be written.
void writeProfileString(const QString &section, const QString &key, const QString &value,
                        const QString &path);
