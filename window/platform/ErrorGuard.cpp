// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/ErrorGuard.h"

#include "base/AppError.h"
#include "window/platform/Dialogs.h"

#include <new>

void runGuarded(Dialogs &dialogs, const std::function<void()> &command)
{
    QString text;
    try {
        command();
        return;
    } catch (const AppError &e) {
        text = e.text();
    } catch (const std::bad_alloc &) {
        text = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred");
    }
    try {
        dialogs.uncaught(text);
    } catch (...) {
        // Showing the report must not throw either; nothing more can be done.
    }
}
