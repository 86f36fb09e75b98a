// SPDX-License-Identifier: GPL-3.0-or-later
// The program's work without a window, with a folder read that fails
// part-way: readdir gives two entries, then ends with EIO. No file system
// at hand fails on demand, so test_batch runs the real work through this.

#include "cli/BatchCommand.h"
#include "songlist/SongList.h"

#include <cerrno>

int main(int argc, char *argv[])
{
    SongList::setEntryReader([](DIR *dir) -> dirent * {
        static int entriesLeft = 2;
        if (entriesLeft-- > 0)
            return readdir(dir);
        errno = EIO;
        return nullptr;
    });
    return runBatchIfRequested(argc, argv).value_or(3);
}
