// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Shell.h"

// Shell over xdg-open. QDesktopServices cannot tell whether opening worked,
// so xdg-open runs as a child and its exit status decides: a non-zero status
// within a short wait is a failure; still running after it means the
// document is being shown.
class XdgShell : public Shell
{
public:
    explicit XdgShell(int waitMs = 3000, QString program = QStringLiteral("xdg-open"));

    bool openFile(const QString &path) override;
    bool openUrl(const QString &url) override;

private:
    bool run(const QString &argument);

    int m_waitMs;
    QString m_program;
};
