// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OutputFile.h"

#include "base/Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

// ---- What the signal handler removes and says --------------------------

// Named temporary files that exist right now. A slot's name is filled in
// before its state says so, and the state is cleared before the slot is
// used again, so the handler never reads a name half written.
constexpr int kSlots = 16;
struct TempSlot
{
    std::atomic<int> used{0};
    char path[PATH_MAX];
};
TempSlot tempSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// The message for an interrupted run, in two buffers so that a new one is
// prepared while the handler may still read the old.
constexpr size_t kMessageSize = 4096;
char messages[2][kMessageSize];
std::atomic<int> messageLength[2];
std::atomic<int> currentMessage{-1};

// The signals whose default ends the program.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGXCPU,
                            SIGALRM, SIGUSR1, SIGUSR2, SIGABRT, SIGBUS, SIGSEGV, SIGFPE, SIGILL};

extern "C" void removeTemporaryFiles(int signal)
{
    const int saved = errno;
    for (TempSlot &slot : tempSlots) {
        if (slot.used.load() == 1)
            ::unlink(slot.path);
    }
    const int which = currentMessage.load();
    if (which >= 0) {
        const char *text = messages[which];
        size_t left = size_t(messageLength[which].load());
        while (left > 0) {
            const ssize_t put = ::write(STDERR_FILENO, text, left);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            text += put;
            left -= size_t(put);
        }
    }
    // The signal ends the program as it would have without this handler:
    // it is delivered again, with the default action, once this returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = saved;
}

std::atomic<bool> namedOnly{false};

// Looked at again each time: a signal whose disposition came back to the
// default since (a child process, a guard that ended) is covered again.
void installHandler()
{
    for (const int signal : kSignals) {
        struct sigaction before = {};
        if (::sigaction(signal, nullptr, &before) != 0)
            continue;
        // A handler of someone else's (a sanitizer's, a test's) or an
        // ignored signal stays as it is.
        if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = removeTemporaryFiles;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int claimSlot(const QByteArray &path)
{
    if (size_t(path.size()) >= PATH_MAX)
        return -1;
    installHandler();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (tempSlots[i].used.compare_exchange_strong(expected, 2)) {
            std::memcpy(tempSlots[i].path, path.constData(), size_t(path.size()) + 1);
            tempSlots[i].used.store(1);
            return i;
        }
    }
    return -1;
}

void releaseSlot(int &slot)
{
    if (slot >= 0)
        tempSlots[slot].used.store(0);
    slot = -1;
}

// ---- Names -------------------------------------------------------------

// The descriptor a name stands for, or -1: "-" and /dev/stdout are standard
// output, /dev/stderr, /dev/fd/N and /proc/self/fd/N the descriptor N.
int descriptorOfName(const QByteArray &path)
{
    if (path == "-" || path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const QByteArray start(prefix);
        if (!path.startsWith(start) || path.size() == start.size() || path.size() - start.size() > 6)
            continue;
        const QByteArray digits = path.mid(start.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        return digits.toInt();
    }
    return -1;
}

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// A hidden name beside the target that no other program takes for a
// finished file: ".<name>.parvane-<pid>-<n>", the name cut to fit.
QByteArray temporaryName(const QByteArray &path, unsigned counter)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    QByteArray name = path.mid(slash + 1);
    const QByteArray tail = ".parvane-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(counter);
    const qsizetype room = NAME_MAX - 1 - tail.size();
    if (name.size() > room) {
        name.truncate(room);
    }
    return folder + '.' + name + tail;
}

// The disk starts writing a temporary file's bytes once this many are
// waiting, instead of all of them at the commit: the sync there then waits
// for the last of them only, the rest written while the file was being made.
constexpr qint64 kWriteBackStep = qint64(4) << 20;

unsigned nextCounter()
{
    static std::atomic<unsigned> counter{0};
    return counter.fetch_add(1);
}

int writeAll(int fd, const char *data, qint64 n, qint64 &written)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, data, size_t(std::min<qint64>(n, qint64(1) << 30)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return ENOSPC;
        data += put;
        n -= put;
        written += put;
    }
    return 0;
}

} // namespace

OutputFile::OutputFile(const QString &path, Existing existing)
    : m_path(nameBytes(path)), m_existing(existing)
{
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::writesThrough(const QString &path)
{
    const QByteArray name = nameBytes(path);
    if (descriptorOfName(name) >= 0)
        return true;
    struct stat info = {};
    return ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int OutputFile::open(const struct stat *source)
{
    discard();
    m_written = 0;
    m_writeBackFrom = 0;
    if (source) {
        m_sourceInfo = *source;
        m_source = &m_sourceInfo;
    }
    if (m_path.isEmpty())
        return ENOENT;

    // A descriptor the program was given.
    if (const int given = descriptorOfName(m_path); given >= 0) {
        struct stat info = {};
        if (::fstat(given, &info) != 0)
            return errno;
        if (m_source && sameInode(info, *m_source))
            return IsSource;
        m_fd = given;
        m_ownsFd = false;
        m_kind = Kind::Through;
        return 0;
    }

    struct stat existing = {};
    const bool exists = ::stat(m_path.constData(), &existing) == 0;
    if (exists && m_source && sameInode(existing, *m_source))
        return IsSource;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe takes the bytes as they come.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return errno;
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || (m_source && sameInode(opened, *m_source))) {
            // The name changed between the look and the open.
            const int error = m_source && sameInode(opened, *m_source) ? IsSource : EAGAIN;
            ::close(fd);
            return error;
        }
        m_fd = fd;
        m_ownsFd = true;
        m_kind = Kind::Through;
        return 0;
    }

    // A regular file, a link to one, a dangling link or nothing: a new file
    // beside it, which takes the name when complete.
    const QByteArray folder = folderOf(m_path);
    int fd = namedOnly.load() ? -1 : ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (namedOnly.load()) {
    } else if (fd >= 0) {
        // It is named through /proc at the commit; without /proc it could
        // not be, so a named temporary file is used instead.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::access(self.constData(), F_OK) == 0) {
            m_unnamed = true;
        } else {
            ::close(fd);
            fd = -1;
        }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (fd < 0) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(m_path, nextCounter());
            // Claimed first, so that no moment passes with a name on disk
            // that a signal would leave behind.
            m_slot = claimSlot(name);
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                m_tempPath = name;
                break;
            }
            const int error = errno;
            releaseSlot(m_slot);
            if (error != EEXIST)
                return error;
        }
        if (fd < 0)
            return EEXIST;
    }
    m_fd = fd;
    m_ownsFd = true;
    m_kind = Kind::Temporary;
    if (exists) {
        // The replaced file's permission bits (and, for the superuser, its
        // owner) carry over to the new file.
        if (::geteuid() == 0 && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
            [[maybe_unused]] const int owned = ::fchown(m_fd, existing.st_uid, existing.st_gid);
        }
        [[maybe_unused]] const int kept = ::fchmod(m_fd, existing.st_mode & 0777);
    }
    return 0;
}

int OutputFile::write(const char *data, qint64 n)
{
    if (m_fd < 0)
        return EBADF;
    const int error = writeAll(m_fd, data, n, m_written);
    startWriteBack();
    return error;
}

qint64 OutputFile::copyFrom(int source, qint64 from, qint64 n)
{
    if (m_kind != Kind::Temporary) {
        errno = m_fd < 0 ? EBADF : ESPIPE;
        return -1;
    }
    // In steps of the write-back, so that the disk writes the start of a
    // long copy while the kernel copies the rest.
    loff_t at = from;
    ssize_t moved;
    do {
        moved = ::copy_file_range(source, &at, m_fd, nullptr, size_t(std::min(n, kWriteBackStep)), 0);
    } while (moved < 0 && errno == EINTR);
    if (moved <= 0)
        return moved < 0 ? -1 : 0;
    m_written += moved;
    startWriteBack();
    return moved;
}

void OutputFile::startWriteBack()
{
    if (m_kind != Kind::Temporary || m_written - m_writeBackFrom < kWriteBackStep)
        return;
    // Only a hint: commit() waits for the disk and reports its errors.
    ::sync_file_range(m_fd, m_writeBackFrom, m_written - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = m_written;
}

int OutputFile::writeAt(qint64 at, QByteArrayView bytes)
{
    if (m_kind != Kind::Temporary)
        return ESPIPE;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(m_fd, bytes.data() + done, size_t(bytes.size() - done), off_t(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        done += put;
    }
    return 0;
}

int OutputFile::truncateTo(qint64 size)
{
    if (m_kind != Kind::Temporary)
        return ESPIPE;
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::lseek(m_fd, off_t(size), SEEK_SET) < 0)
        return errno;
    m_written = size;
    m_writeBackFrom = std::min(m_writeBackFrom, size);
    return 0;
}

int OutputFile::commit()
{
    if (m_kind == Kind::None)
        return EBADF;
    if (m_kind == Kind::Through) {
        int error = 0;
        if (m_ownsFd && ::close(m_fd) != 0)
            error = errno;
        m_fd = -1;
        m_kind = Kind::None;
        return error;
    }

    // The bytes reach the disk before the name does, so that a crash of the
    // system leaves the old file or the new one, never an empty one.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        discard();
        return error;
    }
    // The name may have come to lead to the source since open().
    struct stat now = {};
    if (m_source && ::stat(m_path.constData(), &now) == 0 && sameInode(now, *m_source)) {
        discard();
        return IsSource;
    }

    int error = 0;
    if (m_unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (m_existing == Existing::Keep) {
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_path.constData(), AT_SYMLINK_FOLLOW) != 0)
                error = errno;
        } else {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const QByteArray name = temporaryName(m_path, nextCounter());
                m_slot = claimSlot(name);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    m_tempPath = name;
                    error = 0;
                    break;
                }
                error = errno;
                releaseSlot(m_slot);
                if (error != EEXIST)
                    break;
            }
        }
    }
    if (!error && ::close(m_fd) != 0)
        error = errno;
    else if (error)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    if (error) {
        discard();
        return error;
    }
    if (!m_tempPath.isEmpty()) {
        if (m_existing == Existing::Keep) {
            if (::renameat2(AT_FDCWD, m_tempPath.constData(), AT_FDCWD, m_path.constData(), RENAME_NOREPLACE) != 0) {
                error = errno;
                if (error == EINVAL || error == ENOSYS) {
                    // A file system without it: a hard link refuses a name
                    // that exists as well; one without hard links (FAT) is
                    // checked just before.
                    if (::link(m_tempPath.constData(), m_path.constData()) == 0) {
                        error = 0;
                    } else if (errno == EPERM || errno == EOPNOTSUPP) {
                        struct stat there = {};
                        error = ::lstat(m_path.constData(), &there) == 0 ? EEXIST : 0;
                        if (!error && ::rename(m_tempPath.constData(), m_path.constData()) != 0)
                            error = errno;
                    } else {
                        error = errno;
                    }
                }
            }
        } else if (::rename(m_tempPath.constData(), m_path.constData()) != 0) {
            error = errno;
        }
        if (error) {
            discard();
            return error;
        }
        // After a link the temporary name is still there.
        ::unlink(m_tempPath.constData());
        releaseSlot(m_slot);
        m_tempPath.clear();
    }
    m_kind = Kind::None;
    m_unnamed = false;
    return 0;
}

void OutputFile::discard()
{
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
    m_tempPath.clear();
    releaseSlot(m_slot);
    m_kind = Kind::None;
    m_unnamed = false;
}

void OutputFile::useNamedTemporaryFiles(bool named)
{
    namedOnly.store(named);
}

void setInterruptMessage(QByteArrayView message)
{
    installHandler();
    if (message.isEmpty()) {
        currentMessage.store(-1);
        return;
    }
    const int next = currentMessage.load() == 0 ? 1 : 0;
    const size_t n = std::min(size_t(message.size()), kMessageSize);
    std::memcpy(messages[next], message.data(), n);
    messageLength[next].store(int(n));
    currentMessage.store(next);
}
