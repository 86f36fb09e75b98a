// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class Dialogs;

// Runs one command. An error that the command does not catch ends it there
// and is shown in the report of uncaught errors; the program goes on. No
// exception ever leaves this function, so none crosses Qt's event loop.
void runGuarded(Dialogs &dialogs, const std::function<void()> &command);

// A slot that runs one handler of owner inside the guard: the one way a
// control's signal reaches its command.
template <typename Owner>
auto guardedHandler(Dialogs &dialogs, Owner &owner, void (Owner::*handler)())
{
    return [&dialogs, &owner, handler] { runGuarded(dialogs, [&owner, handler] { (owner.*handler)(); }); };
}
