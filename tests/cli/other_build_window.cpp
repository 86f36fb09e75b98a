// SPDX-License-Identifier: GPL-3.0-or-later
// A window module from another build of the program: the program must
// refuse it rather than run it.

#include "app/WindowModule.h"

const char parvaneWindowBuild[] = "0.0-another-build";

int parvaneWindowMain(int, char *[], const QStringList &)
{
    return 99;
}
