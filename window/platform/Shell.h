// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The desktop's "open": hands a document, a web page or a mailto: address to
// the program the desktop associates with it.
class Shell
{
public:
    virtual ~Shell() = default;

    // Opens a local file with its associated program. False when that failed.
    virtual bool openFile(const QString &path) = 0;
    // Opens an address (http:, https:, file: or mailto:). False on failure.
    virtual bool openUrl(const QString &url) = 0;
};
