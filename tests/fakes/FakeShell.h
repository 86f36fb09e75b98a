#pragma once

#include "platform/Shell.h"

#include <QStringList>

// Shell for tests: records what it was asked to open and answers with result.
class FakeShell : public Shell
{
public:
    bool openFile(const QString &path) override
    {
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
};
