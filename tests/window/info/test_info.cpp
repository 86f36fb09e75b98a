// SPDX-License-Identifier: GPL-3.0-or-later
// The information commands through the main window, the about window, a
// file handed to the program (command line and drop), the command line's
// own answers, and where the window size is kept.

#include "cli/CommandLine.h"
#include "window/info/Addresses.h"
#include "window/info/InfoPanel.h"
#include "window/info/AboutWindow.h"
#include "window/platform/XdgShell.h"
#include "tests/app/MainWindowHarness.h"

#include <QApplication>
#include <QGroupBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kPageFailure = QStringLiteral(
    "The help file could not be opened because your browser would not open. You can view this help file by "
    "opening your browser manually, and pointing it to ");
const QString kNoMailProgram = QStringLiteral(
    "You cannot view this file because you do not have a default email software setup. Please send your "
    "questions to support at support@halvorin.example");
const QString kAskForDetail = QStringLiteral(
    "Please send your detailed question and we will gladly assist you. Please be sure to include detailed "
    "information so we can better understand and answer your question.");
// What --version says of the licence, after the name and version.
const QString kLicenceLines = QStringLiteral(
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n");
const QString kSevere = QStringLiteral("A severe error has occurred, the file could not be read ");
const QString kCannotOpen = QStringLiteral(
    "An error occurred trying to open the audio file. The file appears to be corrupt. Please verify that your "
    "file has the correct file extension and matches that audio format.");
const QString kOneAtATime = QStringLiteral("MP3 Parvane opens one MP3 file at a time. Please give it just one file.");

MessageBox plainBox(const QString &text)
{
    return {MessageBox::Icon::None, QStringLiteral("MP3 Parvane"), text};
}

// The box a test expects, from a table row: "" none, else "kind:text".
QList<MessageBox> expectedBoxes(const QString &row)
{
    if (row.isEmpty())
        return {};
    const QString kind = row.section(u':', 0, 0);
    const QString text = row.section(u':', 1);
    if (kind == u"error")
        return {{MessageBox::Icon::Error, QStringLiteral("Error"), text}};
    if (kind == u"information")
        return {{MessageBox::Icon::Information, QStringLiteral("Information"), text}};
    return {plainBox(text)};
}

// Clicks "About"; while the about window is up, hands it to inspect, then
// clicks its "Return". Returns a guard that tells whether it still exists.
QPointer<TFrmabout2> showAbout(TFrmsplit &w, const std::function<void(TFrmabout2 &)> &inspect)
{
    QPointer<TFrmabout2> shown;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        shown = qobject_cast<TFrmabout2 *>(modal);
        if (shown) {
            inspect(*shown);
            shown->Button1->click();
        } else if (modal) {
            modal->close();
        }
    });
    w.CmdAbout->click();
    return shown;
}

// A stand-in for the desktop's xdg-open, first on PATH while this object
// lives: it keeps what it was given and succeeds.
class StandInOpener
{
public:
    StandInOpener()
        : m_oldPath(qgetenv("PATH"))
    {
        const QString script = m_bin.filePath(QStringLiteral("xdg-open"));
        writeBytes(script, "#!/bin/sh\nprintf '%s' \"$*\" > '" + received().toUtf8() + "'\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_oldPath);
    }
    ~StandInOpener() { qputenv("PATH", m_oldPath); }

    // The file that holds the arguments of its last run.
    QString received() const { return m_bin.filePath(QStringLiteral("received")); }

private:
    QTemporaryDir m_bin;
    QByteArray m_oldPath;
};

// Makes a file or folder unwritable for the lifetime of this object: its
// mode for an ordinary user, and the immutable flag for root, whom modes do
// not stop.
class ReadOnlyPath
{
public:
    explicit ReadOnlyPath(QString path)
        : m_path(std::move(path))
    {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path});
    }
    ~ReadOnlyPath()
    {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QString m_path;
};

} // namespace

class TestInfo : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindowHarness::clearAskStore(); }

    // "Help" and "More Software" open their page from the program's folder;
    // when the browser does not open, an information box says where to look.
    void pages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("box");
        QTest::newRow("help") << "Button2" << true << "help.html" << "";
        QTest::newRow("help fails") << "Button2" << false << "help.html"
                                    << "information:" + kPageFailure + "help.htm in the installed directory.";
        QTest::newRow("more software") << "Button3" << true << "download.html" << "";
        QTest::newRow("more software fails") << "Button3" << false << "download.html"
                                             << "information:" + kPageFailure + "https://www.halvorin.example/.";
    }

    void pages()
    {
        QFETCH(QString, button);
        QFETCH(bool, opens);
        QFETCH(QString, page);
        QFETCH(QString, box);
        MainWindowHarness h;
        h.create();
        h.shell.result = opens;

        h.control<QPushButton>(button.toLatin1().constData())->click();

        QCOMPARE(h.shell.opened, QStringList{h.programFolder() + u'/' + page});
        QCOMPARE(h.dialogs.boxes, expectedBoxes(box));
        QVERIFY(!h.window->state().SourceChosen);
    }

    // "Support": a new mail to the support mailbox, then the request for a
    // detailed question; without a mail program, the address first.
    void support_data()
    {
        QTest::addColumn<bool>("mailProgram");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("mail program") << true << QStringList{kAskForDetail};
        QTest::newRow("no mail program") << false << QStringList{kNoMailProgram, kAskForDetail};
    }

    void support()
    {
        QFETCH(bool, mailProgram);
        QFETCH(QStringList, boxes);
        MainWindowHarness h;
        h.create();
        h.shell.result = mailProgram;

        h.window->CmdSupport->click();

        QCOMPARE(h.shell.opened,
                 QStringList{QStringLiteral("mailto:support@halvorin.example?Subject=Trial%20User%20-%20MP3%20Parvane")});
        QList<MessageBox> expected;
        for (const QString &text : boxes)
            expected << plainBox(text);
        QCOMPARE(h.dialogs.boxes, expected);
    }

    // The real shell: the address reaches the desktop's opener (here a
    // stand-in first on PATH) as one argument the mail program decodes to
    // the mailbox and the subject as written.
    void supportMailReachesTheOpener()
    {
        const StandInOpener opener;
        XdgShell shell;
        MainWindowHarness h;
        h.otherShell = &shell;
        h.create();

        h.window->CmdSupport->click();

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{plainBox(kAskForDetail)});
        const QByteArray raw = readBytes(opener.received());
        QVERIFY2(!raw.contains(' '), raw.constData());
        const QUrl url(QString::fromUtf8(raw), QUrl::StrictMode);
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), SupportMailAddress);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                 QStringLiteral("Trial User - MP3 Parvane"));
    }

    // The real shell with the pages: a page beside the program reaches the
    // opener as a file: address; a missing one is reported without it.
    void pagesThroughTheShell_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("present");
        QTest::newRow("help") << "Button2" << "help.html" << true;
        QTest::newRow("help missing") << "Button2" << "help.html" << false;
        QTest::newRow("more software") << "Button3" << "download.html" << true;
        QTest::newRow("more software missing") << "Button3" << "download.html" << false;
    }

    void pagesThroughTheShell()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(bool, present);
        const StandInOpener opener;
        XdgShell shell;
        MainWindowHarness h;
        h.otherShell = &shell;
        h.create();
        const QString path = h.programFolder() + u'/' + page;
        if (present)
            writeBytes(path, "<html></html>");

        h.control<QPushButton>(button.toLatin1().constData())->click();

        if (present) {
            QVERIFY(h.dialogs.boxes.isEmpty());
            QCOMPARE(QUrl(QString::fromUtf8(readBytes(opener.received()))), QUrl::fromLocalFile(path));
        } else {
            QCOMPARE(h.dialogs.boxes.size(), 1);
            QCOMPARE(h.dialogs.boxes[0].icon, MessageBox::Icon::Information);
            QVERIFY(!QFile::exists(opener.received()));
        }
    }

    // Each click on "About" shows a new window, modal and owned by the main
    // window, destroyed when it closes: what one showing changed is gone
    // at the next.
    void aboutTwiceGivesFreshWindows()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString firstText;

        const QPointer<TFrmabout2> first = showAbout(w, [&](TFrmabout2 &about) {
            QVERIFY(about.isVisible());
            QVERIFY(about.isModal());
            QCOMPARE(about.parentWidget(), &w);
            const QRect centre = about.screen()->availableGeometry();
            QVERIFY(qAbs(about.frameGeometry().center().x() - centre.center().x()) <= 1);
            QVERIFY(qAbs(about.frameGeometry().center().y() - centre.center().y()) <= 1);
            firstText = about.Label1->text();
            about.Label1->setText(QStringLiteral("changed"));
        });
        QVERIFY(!firstText.isEmpty());
        QVERIFY(first.isNull());

        QString secondText;
        const QPointer<TFrmabout2> second = showAbout(w, [&](TFrmabout2 &about) { secondText = about.Label1->text(); });
        QCOMPARE(secondText, firstText);
        QVERIFY(second.isNull());
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(w.isVisible());
    }

    void aboutLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::newRow("GroupBox1") << "GroupBox1" << "Frmabout2" << QRect(8, 16, 537, 273) << "Arial" << 11;
        QTest::newRow("Label1") << "Label1" << "GroupBox1" << QRect(24, 24, 385, 33) << "Courier New" << 13;
        QTest::newRow("GroupBox2") << "GroupBox2" << "GroupBox1" << QRect(20, 64, 501, 193) << "Arial" << 13;
        QTest::newRow("Label2") << "Label2" << "GroupBox2" << QRect(12, 16, 477, 65) << "Courier New" << 13;
        QTest::newRow("Label3") << "Label3" << "GroupBox2" << QRect(12, 63, 477, 57) << "Courier New" << 13;
        QTest::newRow("Label4") << "Label4" << "GroupBox2" << QRect(12, 116, 469, 52) << "Courier New" << 13;
        QTest::newRow("Button1") << "Button1" << "Frmabout2" << QRect(468, 300, 75, 25) << "Arial" << 12;
    }

    void aboutLayout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        TFrmabout2 about;
        auto *control = about.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // The disclaimer's text moves down, as one, by as much as the style's
        // caption needs beyond the 16 pixels the places allow for.
        if (parent == QLatin1String("GroupBox2"))
            place.translate(0, qMax(0, about.GroupBox2->contentsRect().top() - 16));
        QCOMPARE(control->geometry(), place);
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pixelSize(), pixels);
    }

    // The disclaimer's first line stands below its group's caption and the
    // frame's top line as the style draws them, and the rest of the
    // disclaimer keeps its place below it, inside the group.
    void disclaimerBelowItsCaption()
    {
        TFrmabout2 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QRect contents = about.GroupBox2->contentsRect();
        QVERIFY2(about.Label2->y() >= contents.top(),
                 qPrintable(QStringLiteral("Label2 at %1, contents from %2").arg(about.Label2->y()).arg(contents.top())));
        QCOMPARE(about.Label3->y() - about.Label2->y(), 63 - 16);
        QCOMPARE(about.Label4->y() - about.Label2->y(), 116 - 16);
        for (QLabel *label : {about.Label2, about.Label3, about.Label4})
            QVERIFY(about.GroupBox2->rect().contains(label->geometry()));
    }

    void aboutWindowAndTexts()
    {
        TFrmabout2 about;
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.size(), QSize(559, 336));
        QCOMPARE(about.palette().color(QPalette::Window), QColor(224, 224, 224));
        QCOMPARE(about.font().pixelSize(), 11);

        QVERIFY(about.Label1->text().contains(QStringLiteral("Version 2.14")));
        QCOMPARE(about.GroupBox2->title(), QStringLiteral("Disclaimer"));
        QVERIFY(about.GroupBox1->title().isEmpty());
        QCOMPARE(about.Button1->text(), QStringLiteral("Return"));
        // The disclaimer's first sentence runs from Label2 into Label3.
        QVERIFY(!about.Label2->text().endsWith(u'.'));
        QVERIFY(about.Label3->text().at(0).isLower());
        QVERIFY(about.Label3->text().endsWith(u'.'));
        QVERIFY(!about.Label4->text().isEmpty());
        for (QLabel *label : {about.Label1, about.Label2, about.Label3, about.Label4})
            QVERIFY(label->wordWrap());

        about.show();
        about.Button1->click();
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    // A file handed to the program, on its command line or dropped on the
    // window, goes through the source selection as a chosen one does, with
    // the same messages; two files at once change nothing.
    void openGivenFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("becomesSource");
        QTest::addColumn<QString>("playerHolds"); // "new", "old" or "nothing"
        for (const char *how : {"argument", "drop"}) {
            const auto row = [how](const char *given) -> QTestData & {
                return QTest::addRow("%s, %s", how, given) << QString::fromLatin1(how) << QString::fromLatin1(given);
            };
            row("good file") << "" << true << "new";
            row("missing") << "error:" + kSevere << true << "old";
            row("folder") << "error:" + kCannotOpen << true << "nothing";
            row("not audio") << "error:" + kCannotOpen << true << "nothing";
            row("empty") << "error:" + kCannotOpen << true << "nothing";
            row("two files") << "plain:" + kOneAtATime << false << "old";
        }
    }

    void openGivenFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, given);
        QFETCH(QString, box);
        QFETCH(bool, becomesSource);
        QFETCH(QString, playerHolds);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString old = h.makeFile(QStringLiteral("old.mp3"), 1000);
        h.select(old);

        QStringList paths;
        if (given == u"good file" || given == u"two files")
            paths << h.makeFile(QStringLiteral("song.mp3"), 4096);
        if (given == u"two files")
            paths << h.makeFile(QStringLiteral("other.mp3"), 2048);
        if (given == u"missing")
            paths << h.filesFolder() + QStringLiteral("/gone.mp3");
        if (given == u"folder") {
            QDir(h.filesFolder()).mkdir(QStringLiteral("album.mp3"));
            paths << h.filesFolder() + QStringLiteral("/album.mp3");
        }
        if (given == u"not audio")
            paths << h.makeFile(QStringLiteral("notes.mp3"), 300);
        if (given == u"empty")
            paths << h.makeFile(QStringLiteral("empty.mp3"), 0);
        // As the real player does: a folder, a text or an empty file is no
        // MP3 it can open.
        if (given == u"folder" || given == u"not audio" || given == u"empty")
            h.sourcePlayer->unplayable << paths;

        if (how == u"argument") {
            const CommandLine command = parseCommandLine(QStringList{QStringLiteral("mp3parvane")} + paths,
                                                         h.programFolder());
            QVERIFY(!command.ends);
            w.runCommand([&] { w.OpenGivenFiles(command.files); });
        } else {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString &path : paths)
                urls << QUrl::fromLocalFile(path);
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(250, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(250, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &drop);
            QVERIFY(drop.isAccepted());
            QVERIFY2(h.dialogs.boxes.isEmpty(), "the selection runs after the drop returns");
            QCoreApplication::processEvents();
        }

        QCOMPARE(h.dialogs.boxes, expectedBoxes(box));
        const QString source = becomesSource ? paths.first() : old;
        QCOMPARE(w.state().SourcePath, source);
        QCOMPARE(w.LblFile->text(), source);
        QVERIFY(w.state().SourceChosen);
        QCOMPARE(h.sourcePlayer->isOpen(), playerHolds != u"nothing");
        if (playerHolds != u"nothing")
            QCOMPARE(h.sourcePlayer->fileName(), playerHolds == u"new" ? source : old);
        if (given == u"empty") {
            QCOMPARE(w.Lblsize->text(), QStringLiteral("0"));
            QCOMPARE(w.ScrollEnd->maximum(), 0);
        }
    }

    // A name on the command line is taken from the folder the program was
    // started in, and shown in full.
    void relativeArgumentBecomesFullPath()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("song.mp3"), 4096);
        const QString before = QDir::currentPath();
        QDir::setCurrent(h.filesFolder() + QStringLiteral("/.."));
        const QString relative = QFileInfo(h.filesFolder()).fileName() + QStringLiteral("/./song.mp3");

        w.OpenGivenFiles(parseCommandLine({QStringLiteral("mp3parvane"), relative}, h.programFolder()).files);
        QDir::setCurrent(before);

        QCOMPARE(w.state().SourcePath, path);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // A name that is not UTF-8 (Latin-1 "caf\xe9.mp3"), handed to the
    // program by its command line: the file is there, and the window says
    // that its name cannot be used, not that it is missing; nothing changes.
    void argumentThatIsNotUtf8()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        QByteArray name = QFile::encodeName(h.filesFolder()) + "/caf\xe9.mp3";
        QFile file;
        QVERIFY(file.open(::open(name.constData(), O_CREAT | O_WRONLY, 0644), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
        file.write(QByteArray(4096, 'x'));
        file.close();

        QByteArray program = "mp3parvane";
        char *argv[] = {program.data(), name.data(), nullptr};
        QStringList files;
        QVERIFY(!answerWithoutWindow(2, argv, files));
        w.runCommand([&] { w.OpenGivenFiles(files); });
        ::unlink(name.constData());

        QCOMPARE(h.dialogs.boxes,
                 expectedBoxes(QStringLiteral("error:The name %1/caf\\xE9.mp3 cannot be used in the window, because "
                                              "it is not UTF-8 text. Rename the file, or cut it with the command "
                                              "line (mp3parvane --help).")
                                   .arg(h.filesFolder())));
        QVERIFY(!w.state().SourceChosen);
        QVERIFY(!h.sourcePlayer->isOpen());
        QCOMPARE(w.LblFile->text(), QString());
    }

    // A drag of anything but local files is not taken.
    void dragOfAnAddressIsRefused()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(h.makeFile(QStringLiteral("song.mp3"), 10)),
                      QUrl(QStringLiteral("https://www.halvorin.example/song.mp3"))});
        QDragEnterEvent enter(QPoint(250, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QVERIFY(!enter.isAccepted());
        data.setText(QStringLiteral("/some/song.mp3"));
        data.setUrls({});
        QCoreApplication::sendEvent(&w, &enter);
        QVERIFY(!enter.isAccepted());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("nothing") << QStringList{} << false << 0 << "" << "" << QStringList{};
        QTest::newRow("a file") << QStringList{"a.mp3"} << false << 0 << "" << "" << QStringList{"a.mp3"};
        QTest::newRow("after --") << QStringList{"--", "-odd.mp3"} << false << 0 << "" << ""
                                  << QStringList{"-odd.mp3"};
        QTest::newRow("toolkit options pass") << QStringList{"-platform", "offscreen", "-session", "1a2b", "-reverse", "a.mp3"}
                                              << false << 0 << "" << "" << QStringList{"a.mp3"};
        QTest::newRow("version") << QStringList{"--version"} << true << 0 << QStringLiteral("MP3 Parvane 2.14\n") + kLicenceLines << ""
                                 << QStringList{};
        QTest::newRow("short version") << QStringList{"-v"} << true << 0 << QStringLiteral("MP3 Parvane 2.14\n") + kLicenceLines << ""
                                       << QStringList{};
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.mp3"} << true << 2 << ""
                                        << "Unknown option 'bogus'.\nTry '--help' for more information.\n"
                                        << QStringList{};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ends);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(QStringList, files);
        const CommandLine command = parseCommandLine(QStringList{QStringLiteral("mp3parvane")} + arguments,
                                                     QStringLiteral("/opt/parvane"));
        QCOMPARE(command.ends, ends);
        QCOMPARE(command.exitCode, exitCode);
        QCOMPARE(command.output, output);
        QCOMPARE(command.error, error);
        QCOMPARE(command.files, files);
    }

    void helpNamesTheHelpPage_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help-all") << "--help-all";
    }

    void helpNamesTheHelpPage()
    {
        QFETCH(QString, option);
        const CommandLine command =
            parseCommandLine({QStringLiteral("/usr/bin/mp3parvane"), option}, QStringLiteral("/opt/parvane"));
        QVERIFY(command.ends);
        QCOMPARE(command.exitCode, 0);
        QVERIFY2(command.output.startsWith(QStringLiteral("Usage: mp3parvane [options] [file]\n")),
                 qPrintable(command.output));
        QVERIFY(command.output.contains(QStringLiteral("/opt/parvane/help.html")));
        QVERIFY(command.output.contains(QStringLiteral("--version")));
    }

    // A program folder the user may not write (an installed program): the
    // window size goes to the configuration folder and comes back from it.
    void windowSizeKeptWhenProgramFolderIsReadOnly()
    {
        MainWindowHarness h;
        QTemporaryDir installed;
        const ReadOnlyPath lock(installed.path());
        if (QFileInfo(installed.path()).isWritable())
            QSKIP("this file system cannot make a folder read-only for this user");
        TFrmsplit &w = h.create(installed.path());
        w.resize(600, 650);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        w.CmdCancel->click();

        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(!QFile::exists(installed.filePath(QStringLiteral("VE_2.ini"))));
        const QString kept = h.configFolder() + QStringLiteral("/VE_2.ini");
        QCOMPARE(w.WindowIniPath(), kept);
        QCOMPARE(readBytes(kept), QByteArray("[frmsplit]\r\nW=600\r\nH=650\r\n"));

        QCOMPARE(h.create(installed.path()).size(), QSize(600, 650));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // A window-size file in the program's folder that the user may not
    // write is left alone, like the folder it is in.
    void readOnlyWindowSizeFileIsLeftAlone()
    {
        MainWindowHarness h;
        writeBytes(h.windowIni(), "[frmsplit]\r\nW=520\r\n");
        const ReadOnlyPath lock(h.windowIni());
        if (QFileInfo(h.windowIni()).isWritable())
            QSKIP("this file system cannot make a file read-only for this user");
        TFrmsplit &w = h.create();
        QCOMPARE(w.WindowIniPath(), h.configFolder() + QStringLiteral("/VE_2.ini"));
        QCOMPARE(w.size(), QSize(502, 609));
    }
};

QTEST_MAIN(TestInfo)
#include "test_info.moc"
