#pragma once

#include <functional>

class Dialogs;

// Runs one command. An error that the command does not catch ends it there
// and is shown in the report of uncaught errors; the program goes on. No
// exception ever leaves this function, so none crosses Qt's event loop.
void runGuarded(Dialogs &dialogs, const std::function<void()> &command);
