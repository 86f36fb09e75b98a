// SPDX-License-Identifier: GPL-3.0-or-later
// A day of use in one run: one program with one window, the real main
// window with the program's own players (SDL's dummy driver when no other is
// set: real decoding and real-time output into nothing), dialogs that answer
// from a script, a shell and a printer that record. It goes through
//
//   1,000 sources chosen in turn: clean CBR, VBR, damaged and junk files;
//   1,000 splits by bytes (a range of the byte bars, "Split File Now");
//   1,000 splits by listening: Play, then the player taken to the marks by
//         Forward (a seek) rather than by waiting, "Set Start Position",
//         Forward again, "Set End Position"; on junk, which the player
//         refuses, the marks refuse too;
//   1,000 previews: "Play New MP3", sound for a moment, "Stop Playing New MP3";
//     100 song lists of the sources' folder, by turns "Open Text" and "Print List";
//
// and checks every new file against the source's bytes (a split by
// listening against the whole percents of the marks, as the window turns
// them into bytes). Every 100 steps it reads the process's memory (VmRSS)
// and counts its open file descriptors (/proc/self/fd).
//
//   soak [FOLDER] [--steps N]
//
// FOLDER (default: a temporary folder) receives the sources and the new
// files. Goals: memory flat (the last tenth within 5 % of the second tenth),
// no file descriptor left open, every split byte-exact. The exit status is 0
// when all three hold.

#include "app/WindowAssembly.h"
#include "player/AudioFilePlayer.h"
#include "window/songlist/SongListWindow.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeShell.h"
#include "tests/fakes/FakeTextPrinter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

struct Source
{
    QString kind;
    QString path;
    QByteArray bytes;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Bytes that are no MPEG audio: a fixed pseudo-random sequence.
QByteArray junk(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x >> 24);
    }
    return bytes;
}

// Five sources of each kind, the kinds taking turns: clean CBR streams of
// 128 kbit/s, VBR streams without a Xing frame, damaged streams (junk in the
// middle, the last frame cut short) and junk. 200 to 600 KB each, so a
// whole percent is always more than the copy's block of 8192 bytes.
QList<Source> makeSources(const QString &folder)
{
    const QByteArray cbr = readAll(QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/cbr_noinfo.mp3"));
    const QByteArray vbr = readAll(QStringLiteral(PARVANE_SOURCE_DIR "/tests/data/vbr_noxing.mp3"));
    if (cbr.isEmpty() || vbr.isEmpty())
        qFatal("the test fixtures are missing");
    QList<Source> sources;
    for (int k = 0; k < 5; ++k) {
        QByteArray damaged = cbr.repeated(14 + 3 * k);
        damaged.insert(damaged.size() / 2, junk(3000 + 500 * k, 100 + k));
        damaged.chop(300);
        const std::pair<QString, QByteArray> made[] = {
            {QStringLiteral("clean"), cbr.repeated(12 + 4 * k)},
            {QStringLiteral("vbr"), vbr.repeated(20 + 6 * k)},
            {QStringLiteral("damaged"), damaged},
            {QStringLiteral("junk"), junk(200000 + 80000 * k, k + 1)},
        };
        for (const auto &[kind, bytes] : made) {
            const QString path = QStringLiteral("%1/%2 %3.mp3").arg(folder, kind).arg(k + 1);
            if (!writeAll(path, bytes))
                qFatal("cannot write %s", qPrintable(path));
            sources.append({kind, path, bytes});
        }
    }
    return sources;
}

qint64 vmRssKiB()
{
    const QList<QByteArray> lines = readAll(QStringLiteral("/proc/self/status")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The open file descriptors, each with what it leads to.
std::map<QString, QString> openFds()
{
    std::map<QString, QString> fds;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(dir.filePath(fd)).constData(), target, sizeof target - 1);
        fds[fd] = n < 0 ? QString() : QString::fromLocal8Bit(target, n);
    }
    // The listing's own descriptor was closed again.
    for (auto it = fds.begin(); it != fds.end();) {
        if (it->second.isEmpty())
            it = fds.erase(it);
        else
            ++it;
    }
    return fds;
}

// The nearest whole number to n / d (d > 0, n >= 0), an exact half to the
// even neighbour.
qint64 halfEven(qint64 n, qint64 d)
{
    const qint64 q = n / d, r = n % d;
    return 2 * r > d || (2 * r == d && q % 2 != 0) ? q + 1 : q;
}

// Moves a bar to value so that its change command runs even when the
// thumb already stands there.
void moveBar(QScrollBar *bar, int value)
{
    if (bar->value() == value)
        bar->setValue(value == bar->minimum() ? value + 1 : value - 1);
    bar->setValue(value);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    int steps = 1000;
    QString folderArg;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--steps") && i + 1 < args.size())
            steps = args[++i].toInt();
        else
            folderArg = args[i];
    }
    QTemporaryDir tmp;
    const QString folder = folderArg.isEmpty() ? tmp.filePath(QStringLiteral("music")) : folderArg;
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toLocal8Bit());
    const QList<Source> sources = makeSources(folder);

    const auto fdsBefore = openFds();
    FakeDialogs dialogs;
    FakeShell shell;
    FakeTextPrinter printer;
    auto assembly = std::make_unique<WindowAssembly>(FormServices{
        .dialogs = &dialogs,
        .shell = &shell,
        .printer = &printer,
        .sourcePlayer = std::make_unique<AudioFilePlayer>(),
        .previewPlayer = std::make_unique<AudioFilePlayer>(),
        .programDir = tmp.filePath(QStringLiteral("program")),
        .configDir = tmp.filePath(QStringLiteral("config"))});
    QDir().mkpath(tmp.filePath(QStringLiteral("program")));
    TFrmsplit &w = assembly->form();
    w.RadDefault->setChecked(true);
    w.show();
    TFrmPrint &list = assembly->songListWindow();

    std::map<QString, int> loaded, refusedByPlayer;
    int byteSplits = 0, byteExact = 0, listenSplits = 0, listenExact = 0, marksRefused = 0;
    int previews = 0, previewErrors = 0, previewsWithoutSource = 0, songLists = 0, otherBoxes = 0;
    QStringList mismatches;
    struct Sample
    {
        int step;
        qint64 rssKiB;
        size_t fds;
        double seconds;
    };
    std::vector<Sample> samples;
    std::optional<std::map<QString, QString>> fdsAfterWarmUp;

    QElapsedTimer clock;
    clock.start();
    samples.push_back({0, vmRssKiB(), openFds().size(), 0});
    for (int i = 0; i < steps; ++i) {
        const Source &src = sources[i % sources.size()];
        const qint64 size = src.bytes.size();
        const QString output = QFileInfo(src.path).absolutePath() + QStringLiteral("/Split - ")
                               + QFileInfo(src.path).fileName();

        // The source.
        dialogs.openAnswers.enqueue(src.path);
        w.Cmdselect->click();
        const bool playable = w.MediaPlayer1->mode() != MediaPlayer::NotReady && w.MediaPlayer1->fileName() == src.path;
        ++(playable ? loaded : refusedByPlayer)[src.kind];

        // A split by bytes.
        w.RadByte->click();
        const int start = int((qint64(i) * 7919) % (size / 2));
        const int end = int(qMin<qint64>(size, start + 8192 + (qint64(i) * 104729) % (size / 2)));
        moveBar(w.ScrollStart, start);
        moveBar(w.ScrollEnd, end);
        w.BitBtn1->click();
        ++byteSplits;
        if (readAll(output) == src.bytes.mid(start, end - start))
            ++byteExact;
        else
            mismatches << QStringLiteral("step %1: bytes %2-%3 of %4").arg(i).arg(start).arg(end).arg(src.path);

        // A split by listening: the position reached by seeking.
        w.RadListen->click();
        if (playable) {
            const qint32 length = w.MediaPlayer1->length();
            const qint32 from = qint32(qint64(length) * (5 + i % 30) / 100);
            const qint32 to = qint32(qint64(length) * (50 + i % 45) / 100);
            w.CmdPlay->click();
            w.SpinEdit2->setValue(qBound(1, from, 35000));
            w.CmdForward->click();
            w.CmdStart->click();
            w.SpinEdit2->setValue(qBound(1, to - from, 35000));
            w.CmdForward->click();
            w.CmdEnd->click();
            ++listenSplits;
            const qint64 startMs = w.LblPosS->text().toLongLong();
            const qint64 endMs = w.LblPosE->text().toLongLong();
            const qint64 from100 = halfEven(halfEven(startMs * 100, length) * size, 100);
            const qint64 to100 = halfEven(halfEven(endMs * 100, length) * size, 100);
            if (to100 > from100 && readAll(output) == src.bytes.mid(from100, to100 - from100))
                ++listenExact;
            else
                mismatches << QStringLiteral("step %1: %2-%3 ms of %4 ms, %5").arg(i).arg(startMs).arg(endMs)
                                  .arg(length).arg(src.path);
        } else {
            w.CmdStart->click(); // refused: the player holds no file of it
            ++marksRefused;
        }

        // The newest file in the preview player, for a moment. After junk the
        // source player holds no file, and "Play New MP3", which stops it
        // first, ends with the player's error instead (as it must).
        w.CmdPmp3->click();
        ++previews;
        QTest::qWait(20);
        w.CmdSPlay->click();

        if (i % 10 == 9) {
            dialogs.folderAnswers.enqueue(folder);
            list.BitBtn2->click();
            ((i / 10) % 2 == 0 ? list.CmdOpen : list.CmdPrint)->click();
            ++songLists;
        }

        for (const MessageBox &box : std::as_const(dialogs.boxes)) {
            if (box.text.startsWith(QStringLiteral("An error occurred trying to play ")))
                ++previewErrors;
            else if (box.text == QStringLiteral("No MCI device open."))
                ++previewsWithoutSource;
            else if (!box.text.startsWith(QStringLiteral("New MP3 successfully created!"))
                     && !box.text.startsWith(QStringLiteral("An error occurred trying to open the audio file."))
                     && !box.text.contains(QStringLiteral("is not the one loaded for listening")))
                ++otherBoxes, std::printf("step %d box: %s\n", i, qPrintable(box.text));
        }
        // What the fakes keep is the bench's, not the program's.
        dialogs.boxes.clear();
        dialogs.openRequests.clear();
        shell.opened.clear();
        printer.printed.clear();

        if ((i + 1) % 100 == 0) {
            const auto fds = openFds();
            samples.push_back({i + 1, vmRssKiB(), fds.size(), double(clock.elapsed()) / 1000});
            if (!fdsAfterWarmUp)
                fdsAfterWarmUp = fds;
            std::printf("step %5d  VmRSS %7lld KiB  fds %3zu  %7.1f s\n", i + 1, samples.back().rssKiB, fds.size(),
                        samples.back().seconds);
            std::fflush(stdout);
        }
    }

    const double loopSeconds = double(clock.elapsed()) / 1000;

    // Descriptors open now that were not after the first hundred steps.
    const auto fdsAtEnd = openFds();
    QStringList leftOpen;
    for (const auto &[fd, target] : fdsAtEnd) {
        const auto before = fdsAfterWarmUp ? fdsAfterWarmUp->find(fd) : fdsAtEnd.end();
        if (!fdsAfterWarmUp || before == fdsAfterWarmUp->end() || before->second != target)
            leftOpen << fd + QStringLiteral(" -> ") + target;
    }
    // And once the window is gone, those that were not open before it. Qt
    // draws with threads of a pool of its own, each with an event descriptor,
    // which end after 30 s without work: they are given that time.
    w.close();
    assembly.reset();
    AudioFilePlayer::joinReleasedThreads();
    QStringList leftAfterWindow;
    QElapsedTimer idle;
    idle.start();
    do {
        QTest::qWait(500);
        leftAfterWindow.clear();
        for (const auto &[fd, target] : openFds()) {
            const auto before = fdsBefore.find(fd);
            if (before == fdsBefore.end() || before->second != target)
                leftAfterWindow << fd + QStringLiteral(" -> ") + target;
        }
    } while (!leftAfterWindow.isEmpty() && idle.elapsed() < 40000);
    const double idleSeconds = double(idle.elapsed()) / 1000;

    std::printf("\nsources: ");
    for (const auto &[kind, n] : loaded)
        std::printf("%s %d loaded; ", qPrintable(kind), n);
    for (const auto &[kind, n] : refusedByPlayer)
        std::printf("%s %d refused by the player; ", qPrintable(kind), n);
    std::printf("\nsplits by bytes: %d, byte-exact %d\n", byteSplits, byteExact);
    std::printf("splits by listening: %d, byte-exact %d; marks refused on junk: %d\n", listenSplits, listenExact,
                marksRefused);
    std::printf("previews: %d, %d played, %d ended by \"No MCI device open\" (the source player holds no file "
                "after junk), %d pieces the preview player refused\n",
                previews, previews - previewsWithoutSource - previewErrors, previewsWithoutSource, previewErrors);
    std::printf("song lists: %d; other boxes: %d\n", songLists, otherBoxes);
    for (const QString &m : std::as_const(mismatches))
        std::printf("NOT EXACT: %s\n", qPrintable(m));

    bool memoryFlat = true;
    if (samples.size() >= 11) {
        const double second = double(samples[2].rssKiB), last = double(samples.back().rssKiB);
        const double ratio = last / second;
        memoryFlat = ratio <= 1.05 && ratio >= 0.95;
        std::printf("memory: %lld KiB after the second tenth, %lld KiB after the last: ratio %.3f (%s)\n",
                    samples[2].rssKiB, samples.back().rssKiB, ratio, memoryFlat ? "flat" : "NOT FLAT");
    }
    std::printf("descriptors: %zu before the window, %zu after the first 100 steps, %zu at the end; "
                "new since step 100: %lld; left once the window is gone (%.1f s later): %lld\n",
                fdsBefore.size(), fdsAfterWarmUp ? fdsAfterWarmUp->size() : 0, fdsAtEnd.size(),
                qint64(leftOpen.size()), idleSeconds, qint64(leftAfterWindow.size()));
    for (const QString &fd : std::as_const(leftOpen))
        std::printf("  open since step 100: %s\n", qPrintable(fd));
    for (const QString &fd : std::as_const(leftAfterWindow))
        std::printf("  left open: %s\n", qPrintable(fd));
    std::printf("time: %.1f s for %d steps\n", loopSeconds, steps);

    const bool exact = mismatches.isEmpty() && byteExact == byteSplits && listenExact == listenSplits;
    return memoryFlat && exact && leftOpen.isEmpty() && leftAfterWindow.isEmpty() ? 0 : 1;
}
