// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the program's files live.

// The window-size file: the program's folder, then "VE_2.ini".
QString windowIniPath(const QString &programDir);
// The window-size file the program uses: the one in the program's folder
// while the user may write it there (a copy unpacked in the user's own
// folders), else the one in configDir, beside the history file. An
// installed program's folder belongs to the system; a file there would fail
// at every close.
QString windowIniPath(const QString &programDir, const QString &configDir);
// The user's configuration folder ($XDG_CONFIG_HOME or ~/.config), without a
// trailing separator: where the history file lives.
QString userConfigDir();
// The history file: configDir, "/", "zo3rez.ini".
QString historyIniPath(const QString &configDir);
