// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 Parvane: cuts a piece out of an MP3 file, byte for byte.

#include "app/WindowModule.h"
#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char *argv[])
{
    // The command line's work needs no window: it runs before any display
    // is opened, and before the window's libraries are loaded.
    if (const std::optional<int> status = runBatchIfRequested(argc, argv))
        return *status;

    // So do --help, --version and an option the program does not know.
    QStringList files;
    if (const std::optional<int> status = answerWithoutWindow(argc, argv, files))
        return *status;

    // The window lives beside the program, also when it is started through
    // a link (an installed program), so look in the program's own folder.
    const QByteArray module = (programFolder() + QStringLiteral("/" PARVANE_WINDOW_MODULE)).toLocal8Bit();
    void *handle = dlopen(module.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "mp3parvane: cannot load the window (%s): %s\n", module.constData(), dlerror());
        return 1;
    }
    const auto *build = static_cast<const char *>(dlsym(handle, "parvaneWindowBuild"));
    auto *windowMain = reinterpret_cast<decltype(&parvaneWindowMain)>(dlsym(handle, "parvaneWindowMain"));
    if (!build || !windowMain || std::strcmp(build, PARVANE_BUILD_ID) != 0) {
        std::fprintf(stderr,
                     "mp3parvane: the window (%s) belongs to another build of the program; install the program "
                     "again.\n",
                     module.constData());
        return 1;
    }
    // The module stays loaded until the program ends.
    return windowMain(argc, argv, files);
}
