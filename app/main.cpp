// MP3 Parvane: cuts a piece out of an MP3 file, byte for byte.

#include "app/WindowModule.h"
#include "batch/BatchCommand.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char *argv[])
{
    // The command line's work needs no window: it runs before any display
    // is opened, and before the window's libraries are loaded.
    if (const std::optional<int> status = runBatchIfRequested(argc, argv))
        return *status;

    // The window lives beside the program, also when it is started through
    // a link (an installed program), so look in the program's own folder.
    const QByteArray module =
        (QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/" PARVANE_WINDOW_MODULE))
            .toLocal8Bit();
    void *handle = dlopen(module.constData(), RTLD_LAZY | RTLD_LOCAL);
    auto *windowMain = handle ? reinterpret_cast<decltype(&parvaneWindowMain)>(dlsym(handle, "parvaneWindowMain"))
                              : nullptr;
    if (!windowMain) {
        std::fprintf(stderr, "mp3parvane: cannot load the window (%s): %s\n", module.constData(), dlerror());
        return 1;
    }
    // The module stays loaded until the program ends.
    return windowMain(argc, argv);
}
