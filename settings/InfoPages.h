// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The pages that come with the program and lie in its folder, beside the
// binary: the user help and the page about the maker's other programs.
namespace InfoPages {

inline const QString Help = QStringLiteral("help.html");
inline const QString Download = QStringLiteral("download.html");

// The full path of page in the program's folder programDir.
QString path(const QString &programDir, const QString &page);

} // namespace InfoPages
