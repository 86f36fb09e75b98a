#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// The song list's text file: created or emptied when opened, one line at a
// time, each ending in CR LF, the bytes written as given (no byte-order
// mark). A failure to create, write or close it is an AppError with the
// system's text; the lines written before it stay in the file, which is
// closed when this object goes.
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
