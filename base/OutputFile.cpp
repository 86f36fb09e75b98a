// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OutputFile.h"

#include "base/FileIdentity.h"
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
    int folder = AT_FDCWD; // the descriptor of the folder it lies in
    char name[NAME_MAX + 1];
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
            ::unlinkat(slot.folder, slot.name, 0);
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

int claimSlot(int folder, const QByteArray &name)
{
    if (size_t(name.size()) > NAME_MAX)
        return -1;
    installHandler();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (tempSlots[i].used.compare_exchange_strong(expected, 2)) {
            tempSlots[i].folder = folder;
            std::memcpy(tempSlots[i].name, name.constData(), size_t(name.size()) + 1);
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

// The folder whose descriptor the files made in it go through
// (PinnedFolder): its name as the files' names spell it, and -1 for none.
struct Pinned
{
    QByteArray name;
    int fd = -1;
};
Pinned pinned;

// How many times a file was sent to the disk before its rename.
std::atomic<qint64> syncCount{0};

// A hidden name beside the target (in its folder) that no other program
// takes for a finished file: ".<name>.parvane-<pid>-<n>", the name cut to fit.
QByteArray temporaryName(const QByteArray &targetName, unsigned counter)
{
    QByteArray name = targetName;
    const QByteArray tail = ".parvane-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(counter);
    const qsizetype room = NAME_MAX - 1 - tail.size();
    if (name.size() > room) {
        name.truncate(room);
    }
    return '.' + name + tail;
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
        if (m_source && sameFile(info, *m_source))
            return IsSource;
        m_fd = given;
        m_ownsFd = false;
        m_kind = Kind::Through;
        return 0;
    }

    // The folder is opened once: the look, the new file, its name and the
    // rename all go through this descriptor, so a folder renamed or relinked
    // meanwhile cannot send the file elsewhere.
    if (const int error = openFolder(); error != 0)
        return error;
    struct stat existing = {};
    const bool exists = ::fstatat(m_folderFd, m_name.constData(), &existing, 0) == 0;
    if (exists && m_source && sameFile(existing, *m_source))
        return IsSource;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe takes the bytes as they come.
        const int fd = ::openat(m_folderFd, m_name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return errno;
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || (m_source && sameFile(opened, *m_source))) {
            // The name changed between the look and the open.
            const int error = m_source && sameFile(opened, *m_source) ? IsSource : EAGAIN;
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
    int fd = namedOnly.load() ? -1 : ::openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
            const QByteArray name = temporaryName(m_name, nextCounter());
            // Claimed first, so that no moment passes with a name on disk
            // that a signal would leave behind.
            m_slot = claimSlot(m_folderFd, name);
            fd = ::openat(m_folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                m_tempName = name;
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
        closeFolder();
        return error;
    }

    // Where a file is replaced, its bytes reach the disk before the name
    // does, so that a crash of the system leaves the old file or the new
    // one, never an empty one. A new name protects nothing that was there
    // before, and takes it without waiting for the disk, as cp does.
    struct stat there = {};
    const bool replaces =
        m_existing == Existing::Replace && ::fstatat(m_folderFd, m_name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (replaces) {
        ++syncCount;
        if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
            const int error = errno;
            discard();
            return error;
        }
    }
    // The name may have come to lead to the source since open().
    struct stat now = {};
    if (m_source && ::fstatat(m_folderFd, m_name.constData(), &now, 0) == 0 && sameFile(now, *m_source)) {
        discard();
        return IsSource;
    }

    int error = 0;
    if (m_unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (m_existing == Existing::Keep) {
            if (::linkat(AT_FDCWD, self.constData(), m_folderFd, m_name.constData(), AT_SYMLINK_FOLLOW) != 0)
                error = errno;
        } else {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const QByteArray name = temporaryName(m_name, nextCounter());
                m_slot = claimSlot(m_folderFd, name);
                if (::linkat(AT_FDCWD, self.constData(), m_folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    m_tempName = name;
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
    if (!m_tempName.isEmpty()) {
        const char *temp = m_tempName.constData();
        const char *name = m_name.constData();
        if (m_existing == Existing::Keep) {
            if (::renameat2(m_folderFd, temp, m_folderFd, name, RENAME_NOREPLACE) != 0) {
                error = errno;
                if (error == EINVAL || error == ENOSYS) {
                    // A file system without it: a hard link refuses a name
                    // that exists as well; one without hard links (FAT) is
                    // checked just before.
                    if (::linkat(m_folderFd, temp, m_folderFd, name, 0) == 0) {
                        error = 0;
                    } else if (errno == EPERM || errno == EOPNOTSUPP) {
                        error = ::fstatat(m_folderFd, name, &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : 0;
                        if (!error && ::renameat(m_folderFd, temp, m_folderFd, name) != 0)
                            error = errno;
                    } else {
                        error = errno;
                    }
                }
            }
        } else if (::renameat(m_folderFd, temp, m_folderFd, name) != 0) {
            error = errno;
        }
        if (error) {
            discard();
            return error;
        }
        // After a link the temporary name is still there.
        ::unlinkat(m_folderFd, temp, 0);
        releaseSlot(m_slot);
        m_tempName.clear();
    }
    m_kind = Kind::None;
    m_unnamed = false;
    closeFolder();
    return 0;
}

void OutputFile::discard()
{
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    if (!m_tempName.isEmpty())
        ::unlinkat(m_folderFd, m_tempName.constData(), 0);
    m_tempName.clear();
    releaseSlot(m_slot);
    m_kind = Kind::None;
    m_unnamed = false;
    closeFolder();
}

int OutputFile::openFolder()
{
    closeFolder();
    const QByteArray folder = folderOfName(m_path);
    m_name = lastPartOfName(m_path);
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        return EISDIR;
    if (pinned.fd >= 0 && pinned.name == folder) {
        m_folderFd = pinned.fd;
        m_ownsFolder = false;
        return 0;
    }
    m_folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        m_folderFd = AT_FDCWD;
        return errno;
    }
    m_ownsFolder = true;
    return 0;
}

void OutputFile::closeFolder()
{
    if (m_ownsFolder && m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = AT_FDCWD;
    m_ownsFolder = false;
}

qint64 OutputFile::syncsSoFar()
{
    return syncCount.load();
}

PinnedFolder::~PinnedFolder()
{
    if (pinned.fd >= 0)
        ::close(pinned.fd);
    pinned = Pinned();
}

int PinnedFolder::pin(const QByteArray &folder)
{
    const QByteArray name = folder.isEmpty() ? QByteArray(".") : folder;
    if (pinned.fd >= 0 && pinned.name == name)
        return 0;
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (pinned.fd >= 0)
        ::close(pinned.fd);
    pinned = {name, fd};
    return 0;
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
