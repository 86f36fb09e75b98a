// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where users reach the program's maker: the support mailbox that "Support"
// writes to, and the home page that "More Software" names when the page
// beside the program cannot be shown. A packager who ships the program
// under another name changes them here, and nowhere else.
inline const QString SupportMailAddress = QStringLiteral("support@halvorin.example");
inline const QString HomePageAddress = QStringLiteral("https://www.halvorin.example/");
