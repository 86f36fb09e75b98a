// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The per-user choice of where new segment files go: value "Ask" in the
// platform's per-user settings store (organization "Halvorin", application
// "Parvane": $XDG_CONFIG_HOME/Halvorin/Parvane.conf). 1 means ask each time,
// 0 use the default place. Each call opens the store anew and keeps nothing.
//
// The store "cannot be opened" when its file is there but cannot be read or
// parsed, or when neither the file nor a folder for it exists and the folder
// cannot be created.
namespace AskStore {

// At start-up: true when the store cannot be opened; when the value is
// absent, writes 1 and returns true; otherwise any non-zero number is true.
// A stored value that is not a number raises AppError: "Failed to get data
// for 'Ask'" when it is longer than four bytes, else "Invalid data type for
// 'Ask'".
bool readAtStartup();

// At close: writes 1 for ask, 0 for the default place, in [General] of the
// store, replacing the file at once as the profile files are replaced; it
// takes no lock and waits for nothing. Nothing is written when the store
// cannot be opened. A failed write raises AppError "Failed to set data for
// 'Ask'". (readAtStartup writes the absent value the same way.)
void writeAtClose(bool ask);

} // namespace AskStore
