// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// --length: prints the exact length of the file at path in milliseconds, as
// a gapless player plays it, and returns the exit status.
int printLength(const QString &path);
