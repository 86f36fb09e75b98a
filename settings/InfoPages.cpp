// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/InfoPages.h"

#include "base/Text.h"

namespace InfoPages {

// Builds the path only; nothing here checks that the page exists.
QString path(const QString &programDir, const QString &page)
{
    return joinPath(programDir, page);
}

} // namespace InfoPages
