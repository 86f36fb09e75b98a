#pragma once

#include <QString>

// Where the program's files live.

// The window-size file: the program's folder, then "VE_2.ini".
QString windowIniPath(const QString &programDir);
// The user's configuration folder ($XDG_CONFIG_HOME or ~/.config), without a
// trailing separator: where the history file lives.
QString userConfigDir();
// The history file: configDir, "/", "zo3rez.ini".
QString historyIniPath(const QString &configDir);
