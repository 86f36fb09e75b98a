// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/Dialogs.h"

#include "base/AppError.h"

void Dialogs::uncaught(const QString &text)
{
    QString shown = text;
    // Only the last character is tested: "Disk full" becomes "Disk full.", an empty text ".".
    if (!shown.endsWith(QLatin1Char('.')))
        shown += QLatin1Char('.');
    show({MessageBox::Icon::Error, kAppTitle, shown});
}
