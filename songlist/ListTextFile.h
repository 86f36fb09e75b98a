// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// The song list window's text file: created or emptied when opened (a link
// in its place, symbolic or hard, is replaced by a new file, never written
// through), one line at a time, each ending in CR LF, the bytes written as
// given (no byte-order mark). A failure to create, write or close it is an
// AppError with the system's text; the lines written before it stay in the
// file, which is closed when this object goes. (It is made before its
// folder is read, so that it lists itself, as it always has; other files of
// the program are written by base/OutputFile.)
class ListTextFile
{
public:
    explicit ListTextFile(const QString &path);

    ListTextFile(const ListTextFile &) = delete;
    ListTextFile &operator=(const ListTextFile &) = delete;

    void writeLine(QByteArrayView line);
    void close();

private:
    [[noreturn]] void fail();

    QFile m_file;
};
