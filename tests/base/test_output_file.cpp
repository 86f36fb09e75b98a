// SPDX-License-Identifier: GPL-3.0-or-later
// The one way files are written: a new file that takes the name only when
// complete, links replaced rather than followed, devices and standard
// output written through, the old file whole after any failure or signal.

#include "base/OutputFile.h"
#include "base/Text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QByteArray bytes;
    const int fd = ::open(nameBytes(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

void writeBytes(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = ::open(nameBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Every name in the folder, hidden ones included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int writeFile(const QString &path, const QByteArray &bytes, OutputFile::Existing existing = OutputFile::Existing::Replace,
              const struct stat *source = nullptr)
{
    OutputFile out(path, existing);
    if (const int error = out.open(source))
        return error;
    if (const int error = out.write(bytes))
        return error;
    return out.commit();
}

} // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { OutputFile::useNamedTemporaryFiles(false); }
    void cleanup() { OutputFile::useNamedTemporaryFiles(false); }

    void replacesAndCreates_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("named temporary file (FAT)") << true;
    }

    // A new name gets 0666 less the umask; a replaced file keeps its
    // permission bits; nothing else is left in the folder.
    void replacesAndCreates()
    {
        QFETCH(bool, named);
        OutputFile::useNamedTemporaryFiles(named);
        QTemporaryDir dir;
        const mode_t before = ::umask(022);
        const QString fresh = dir.filePath(QStringLiteral("new.mp3"));
        QCOMPARE(writeFile(fresh, "fresh bytes"), 0);
        QCOMPARE(readBytes(fresh), QByteArray("fresh bytes"));
        struct stat info = {};
        QCOMPARE(::stat(nameBytes(fresh).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0644));

        const QString kept = dir.filePath(QStringLiteral("kept.mp3"));
        writeBytes(kept, "old bytes, longer than the new", 0640);
        QCOMPARE(writeFile(kept, "new"), 0);
        QCOMPARE(readBytes(kept), QByteArray("new"));
        QCOMPARE(::stat(nameBytes(kept).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        ::umask(before);

        // A name of the most bytes a folder takes (here of two-byte
        // letters): the temporary name beside it, cut to fit, takes no more.
        const QString longest = QString(125, u'\u00e9') + QStringLiteral("x.mp3");
        QCOMPARE(nameBytes(longest).size(), qsizetype(NAME_MAX));
        QCOMPARE(writeFile(dir.filePath(longest), "new"), 0);
        QCOMPARE(writeFile(dir.filePath(longest), "replaced"), 0);
        QCOMPARE(readBytes(dir.filePath(longest)), QByteArray("replaced"));
        QCOMPARE(entries(dir.path()), QStringList({"kept.mp3", "new.mp3", longest}));
    }

    void linksAreReplaced_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("symbolic link") << false << true;
        QTest::newRow("hard link") << false << false;
        QTest::newRow("symbolic link, named temporary file") << true << true;
        QTest::newRow("hard link, named temporary file") << true << false;
    }

    // A link in the way is replaced by the new file: what it leads to (or
    // the other name of the file) keeps its bytes.
    void linksAreReplaced()
    {
        QFETCH(bool, named);
        QFETCH(bool, symbolic);
        OutputFile::useNamedTemporaryFiles(named);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString precious = dir.filePath(QStringLiteral("precious.txt"));
        writeBytes(precious, "precious");
        const QString link = dir.filePath(QStringLiteral("out/piece.mp3"));
        if (symbolic)
            QCOMPARE(::symlink("../precious.txt", nameBytes(link).constData()), 0);
        else
            QCOMPARE(::link(nameBytes(precious).constData(), nameBytes(link).constData()), 0);
        QCOMPARE(writeFile(link, "piece"), 0);
        QCOMPARE(readBytes(precious), QByteArray("precious"));
        QCOMPARE(readBytes(link), QByteArray("piece"));
        struct stat info = {};
        QCOMPARE(::lstat(nameBytes(link).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_nlink, nlink_t(1));
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))), QStringList({"piece.mp3"}));
    }

    // The source is refused under any name, before anything is made.
    void sourceIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("itself") << "song.mp3";
        QTest::newRow("symbolic link") << "link.mp3";
        QTest::newRow("hard link") << "hard.mp3";
    }

    void sourceIsRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("song.mp3"));
        writeBytes(source, "the source");
        QCOMPARE(::symlink("song.mp3", nameBytes(dir.filePath(QStringLiteral("link.mp3"))).constData()), 0);
        QCOMPARE(::link(nameBytes(source).constData(), nameBytes(dir.filePath(QStringLiteral("hard.mp3"))).constData()),
                 0);
        struct stat info = {};
        QCOMPARE(::stat(nameBytes(source).constData(), &info), 0);
        QCOMPARE(writeFile(dir.filePath(name), "other", OutputFile::Existing::Replace, &info), OutputFile::IsSource);
        QCOMPARE(readBytes(source), QByteArray("the source"));
        QCOMPARE(entries(dir.path()), QStringList({"hard.mp3", "link.mp3", "song.mp3"}));
    }

    void failureLeavesTheOldFile_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("named temporary file") << true;
    }

    // A write that stops part-way (here the file-size limit, as a full disk
    // stops it) and a writer that gives up both leave the old file whole
    // and nothing beside it.
    void failureLeavesTheOldFile()
    {
        QFETCH(bool, named);
        OutputFile::useNamedTemporaryFiles(named);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("keep.mp3"));
        writeBytes(target, "precious");

        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int code = 10;
            {
                OutputFile out(target);
                if (out.open() == 0) {
                    const QByteArray block(3000, 'x');
                    const int first = out.write(block);
                    const int second = out.write(block);
                    code = first == 0 && second == EFBIG ? 0 : 11;
                }
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readBytes(target), QByteArray("precious"));
        QCOMPARE(entries(dir.path()), QStringList({"keep.mp3"}));

        {
            OutputFile out(target);
            QCOMPARE(out.open(), 0);
            QCOMPARE(out.write("half a piece"), 0);
            out.discard();
        }
        QCOMPARE(readBytes(target), QByteArray("precious"));
        QCOMPARE(entries(dir.path()), QStringList({"keep.mp3"}));
    }

    // A signal that ends the program while a named temporary file exists
    // removes it, writes the message prepared for it, and ends the program
    // as the signal does.
    void signalRemovesTheTemporaryFile_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalRemovesTheTemporaryFile()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("keep.mp3"));
        writeBytes(target, "precious");
        const QString said = dir.filePath(QStringLiteral("said"));
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(signal, SIG_DFL);
            const int err = ::open(nameBytes(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            OutputFile::useNamedTemporaryFiles(true);
            OutputFile out(target);
            if (out.open() != 0 || out.write("half a piece") != 0)
                ::_exit(10);
            setInterruptMessage("stopped: nothing was made\n");
            ::raise(signal);
            ::_exit(11);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QCOMPARE(readBytes(target), QByteArray("precious"));
        QCOMPARE(readBytes(said), QByteArray("stopped: nothing was made\n"));
        QCOMPARE(entries(dir.path()), QStringList({"keep.mp3", "said"}));
    }

    void keepExisting_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("named temporary file") << true;
    }

    // In the mode that keeps existing files, a name that exists at the
    // commit (also one made after the open) is not replaced.
    void keepExisting()
    {
        QFETCH(bool, named);
        OutputFile::useNamedTemporaryFiles(named);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("keep.mp3"));
        writeBytes(target, "precious");
        QCOMPARE(writeFile(target, "new", OutputFile::Existing::Keep), EEXIST);
        QCOMPARE(readBytes(target), QByteArray("precious"));

        const QString late = dir.filePath(QStringLiteral("late.mp3"));
        OutputFile out(late, OutputFile::Existing::Keep);
        QCOMPARE(out.open(), 0);
        QCOMPARE(out.write("new"), 0);
        writeBytes(late, "made meanwhile");
        QCOMPARE(out.commit(), EEXIST);
        QCOMPARE(readBytes(late), QByteArray("made meanwhile"));

        QCOMPARE(writeFile(dir.filePath(QStringLiteral("free.mp3")), "new", OutputFile::Existing::Keep), 0);
        QCOMPARE(entries(dir.path()), QStringList({"free.mp3", "keep.mp3", "late.mp3"}));
    }

    // A FIFO and a device are written through as named; standard output is
    // descriptor 1 as given, so a file opened to append keeps what it held.
    void writesThrough()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(nameBytes(fifo).constData(), 0644), 0);
        const int reader = ::open(nameBytes(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QVERIFY(OutputFile::writesThrough(fifo));
        QCOMPARE(writeFile(fifo, "through the pipe"), 0);
        char got[64] = {};
        QCOMPARE(::read(reader, got, sizeof got), ssize_t(16));
        QCOMPARE(QByteArray(got), QByteArray("through the pipe"));
        ::close(reader);

        QVERIFY(OutputFile::writesThrough(QStringLiteral("/dev/null")));
        QCOMPARE(writeFile(QStringLiteral("/dev/null"), "gone"), 0);

        const QString appended = dir.filePath(QStringLiteral("log.txt"));
        writeBytes(appended, "before\n");
        for (const char *name : {"-", "/dev/stdout"}) {
            QVERIFY(OutputFile::writesThrough(QString::fromLatin1(name)));
            std::fflush(stdout);
            const int saved = ::dup(STDOUT_FILENO);
            const int file = ::open(nameBytes(appended).constData(), O_WRONLY | O_APPEND);
            ::dup2(file, STDOUT_FILENO);
            ::close(file);
            const int result = writeFile(QString::fromLatin1(name), QByteArray(name) + '\n');
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
            QCOMPARE(result, 0);
        }
        QCOMPARE(readBytes(appended), QByteArray("before\n-\n/dev/stdout\n"));
        QCOMPARE(entries(dir.path()), QStringList({"log.txt", "pipe"}));
    }

    // A name that is not UTF-8 is the bytes given.
    void namesAreBytes()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(fromNameBytes("caf\xe9.mp3"));
        QCOMPARE(writeFile(name, "bytes"), 0);
        const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9.mp3";
        QCOMPARE(::access(path.constData(), F_OK), 0);
        QCOMPARE(::unlink(path.constData()), 0);
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "test_output_file.moc"
