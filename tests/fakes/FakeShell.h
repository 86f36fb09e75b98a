// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Shell.h"

#include <QStringList>
#include <functional>

// Shell for tests: records what it was asked to open and answers with result.
class FakeShell : public Shell
{
public:
    bool openFile(const QString &path) override
    {
        if (whenOpening)
            whenOpening();
        opened << path;
        return result;
    }
    bool openUrl(const QString &url) override
    {
        opened << url;
        return result;
    }

    QStringList opened;
    bool result = true;
    // Runs as a file is opened, so a test can see what stood at that moment.
    std::function<void()> whenOpening;
};
