// SPDX-License-Identifier: GPL-3.0-or-later
// The song list window through the real main window: opening it, what it
// keeps, choosing a folder, the info boxes, and the lists it writes and
// prints (with a fake printer; tests/window/songlist/test_printing.cpp prints for
// real).

#include "songlist/SongList.h"
#include "window/songlist/SongListWindow.h"
#include "tests/app/MainWindowHarness.h"
#include "tests/fakes/FakeTextPrinter.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include <unistd.h>

namespace {

// The tests compare this text character by character, so the two blanks after the first full stop
// count.
const QString kNoFolder = QStringLiteral(
    "You must first choose a folder of files.  Click the \"Choose a Folder\" button to select a folder, it will "
    "then display your folder at the top.");

// The names stand unsorted here, while the expected lists are sorted. "intro.mp3" has no separator
// and so no artist, and "notes.txt" drops out as long as the extension MP3 is in use.
const QList<QByteArray> kExampleFolder = {"Quill - Rain.mp3", "intro.mp3", "Marrow - Tide.mp3", "Quill - Dawn.mp3",
                                          "notes.txt"};

// A box without an icon under the program's caption, as the window shows for a missing folder and
// for a text file that did not open. Error and info boxes carry another icon and are spelled out
// where they are expected.
MessageBox plainBox(const QString &text)
{
    return {MessageBox::Icon::None, QStringLiteral("MP3 Parvane"), text};
}

// Ends every line in CR LF, the last one too, so {"a", "b"} gives "a\r\nb\r\n" and an empty list
// gives no bytes at all.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The main window with a folder of the user's files.
class Harness : public MainWindowHarness
{
public:
    Harness()
    {
        // Comes first, because the next line already reaches into the assembled program.
        create();
        list = &assembled->songListWindow();
    }

    // Adds empty files to the files folder and returns its path. Only the names matter for a list,
    // and nothing already in the folder is removed.
    QString folder(const QList<QByteArray> &names = kExampleFolder)
    {
        for (const QByteArray &name : names)
            writeBytes(filesFolder() + QLatin1Char('/') + QString::fromUtf8(name), {});
        return filesFolder();
    }
    QString tempfile() const { return filesFolder() + QStringLiteral("/Tempfile.txt"); }

    // "Choose a folder" with the browser answering path (empty: cancel).
    void choose(const QString &path)
    {
        // The answer is queued before the click, since the browser is asked during the click and
        // the tests look at the result right after it.
        dialogs.folderAnswers.enqueue(path);
        list->BitBtn2->click();
    }

    // Opens the window with "Print/Create MP3 Listings", runs inside while
    // it is shown, and returns once it has closed. A window that inside did
    // not close is closed here, so a failing test never hangs.
    bool whileOpen(const std::function<void(TFrmPrint &)> &inside)
    {
        // Stays false if the timer's code never runs, so a window that did not open makes
        // whileOpen() return false instead of passing unnoticed.
        bool ran = false;
        // The timer is set before the click because the click does not return while the modal
        // window is open. The window's own event loop then fires the timer, and inside runs from
        // there.
        QTimer::singleShot(0, list, [&] {
            // Read before inside gets its turn, as inside may close the window itself.
            ran = list->isVisible() && list->isModal();
            inside(*list);
            // A failed QVERIFY in inside returns only from that function, so control still gets
            // here and the click below can come back.
            if (list->isVisible())
                list->reject();
        });
        // Blocks until the window has closed, either by inside or by the reject() above.
        window->BitBtn2->click();
        return ran && !list->isVisible();
    }

    // Points at the assembly's one song list window, which is not owned here. It is the same
    // object at each opening, and it can be used without being shown, as many of the tests do.
    TFrmPrint *list = nullptr;
};

} // namespace

// Each test builds a Harness of its own, so folder, fields, queued answers and recorded boxes do
// not carry over from one test or data row to the next.
class TestSongListWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and every data row, so each one starts with
    // the store cleared.
    void init() { MainWindowHarness::clearAskStore(); }

    void firstOpening()
    {
        Harness h;
        QVERIFY(!h.list->isVisible());
        QVERIFY(h.whileOpen([](TFrmPrint &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Create or Print List"));
            QCOMPARE(w.EdSep->text(), QStringLiteral("-"));
            QCOMPARE(w.EdExt->text(), QStringLiteral("MP3"));
            QVERIFY(w.RadUseSep->isChecked());
            QVERIFY(w.RadUseExt->isChecked());
            QVERIFY(w.RadPrinter->isChecked());
            QCOMPARE(w.LblFolder->text(), QString());
            QVERIFY(w.BitBtn1->isDefault());
            QVERIFY(w.EdSep->isVisible());
            // ListFiles and GroupBox3 stay hidden even while the window is open. The tests still
            // read ListFiles to see what was listed.
            QVERIFY(!w.ListFiles->isVisible());
            QVERIFY(!w.GroupBox3->isVisible());
            w.BitBtn1->click();
        }));
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The window's own size is 537 by 277, read as the main window's 502 by
    // 609 is (the window manager's frame lies outside it), so nothing of its
    // groups and buttons is cut off; each time it opens it stands centred
    // on the screen with its frame, as the main window does.
    void sizeAndPlace()
    {
        Harness h;
        QCOMPARE(h.window->size(), QSize(502, 609));
        // The second round shows that size and place hold on reopening too, not just the first
        // time the window is shown.
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(h.whileOpen([](TFrmPrint &w) {
                QCOMPARE(w.size(), QSize(537, 277));
                // The frame belongs to the window manager and is known only once the window is on
                // the screen, so frameGeometry() must not be read before this.
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                const QRect area = w.screen()->availableGeometry();
                const QRect frame = w.frameGeometry();
                QVERIFY(frame.contains(w.geometry()));
                // Centres are whole pixels, so an uneven remainder can shift one of them. One
                // pixel in one direction is allowed, but one in both gives a length of 2 and
                // fails.
                QVERIFY((frame.center() - area.center()).manhattanLength() <= 1);
                // geometry() is relative to the control's parent, so comparing it with w.rect()
                // holds for direct children of the window. A control moved into a group would need
                // its coordinates mapped first.
                for (QWidget *control : {static_cast<QWidget *>(w.BitBtn1), static_cast<QWidget *>(w.GroupBox1),
                                         static_cast<QWidget *>(w.GroupBox2)})
                    QVERIFY(w.rect().contains(control->geometry()));
                w.BitBtn1->click();
            }));
        }
    }

    // Tab: "Choose a folder", the separator group, the extension group,
    // "Return", "Print List", "Open Text", and round again.
    void tabOrder()
    {
        Harness h;
        QStringList order;
        QVERIFY(h.whileOpen([&](TFrmPrint &w) {
            w.BitBtn2->setFocus();
            // Ten different stops and three more, which show that the round starts again in the
            // same order.
            for (int i = 0; i < 13; ++i) {
                // Lets the focus change from the last key take effect before the focused widget is
                // read.
                QApplication::processEvents();
                QWidget *focus = QApplication::focusWidget();
                order << (focus ? focus->objectName() : QStringLiteral("(none)"));
                // With no focused widget the key goes to the window, so the loop runs on and the
                // gap shows up as "(none)" in the compared order.
                QTest::keyClick(focus ? focus : &w, Qt::Key_Tab);
            }
        }));
        // A radio pair takes one stop: its selected button.
        QCOMPARE(order, (QStringList{"BitBtn2", "EdSep", "RadUseSep", "BitBtn3", "EdExt", "RadUseExt", "BitBtn5",
                                     "BitBtn1", "CmdPrint", "CmdOpen", "BitBtn2", "EdSep", "RadUseSep"}));
    }

    // The main window's timers and players go on while the window is open.
    void playbackGoesOn()
    {
        Harness h;
        h.select(h.makeFile(QStringLiteral("song.mp3"), 5000));
        h.sourcePlayer->play();
        h.window->Timer2->start();
        int ticks = 0;
        QObject::connect(h.window->Timer2, &QTimer::timeout, [&ticks] { ++ticks; });
        // QTRY_VERIFY keeps handling events while it waits, so the ticks arrive with the modal
        // window open. A modal window holds back input to the main window but not its timers.
        QVERIFY(h.whileOpen([&](TFrmPrint &) { QTRY_VERIFY(ticks >= 3); }));
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Playing);
        QVERIFY(h.window->Timer2->isActive());
    }

    void valuesKeptAcrossReopening()
    {
        Harness h;
        const QString folder = h.folder();
        QVERIFY(h.whileOpen([&](TFrmPrint &w) {
            w.EdSep->setText(QStringLiteral(" by "));
            w.EdExt->setText(QStringLiteral("ogg"));
            // Choosing tidies the fields, so this is the step that would cut " by " down to "by".
            h.choose(folder);
            w.RadNoSep->setChecked(true);
            w.RadNoExt->setChecked(true);
            // Set after the folder was chosen, so the blanks are not trimmed. Finding " _ " at the
            // second opening shows that neither closing nor opening tidies the fields.
            w.EdSep->setText(QStringLiteral(" _ "));
            w.BitBtn1->click();
        }));
        QVERIFY(h.whileOpen([&](TFrmPrint &w) {
            QCOMPARE(w.EdSep->text(), QStringLiteral(" _ "));
            QCOMPARE(w.EdExt->text(), QStringLiteral("ogg"));
            QVERIFY(w.RadNoSep->isChecked());
            QVERIFY(w.RadNoExt->isChecked());
            QCOMPARE(w.ChosenFolder, folder);
            QCOMPARE(w.LblFolder->text(), QStringLiteral("Folder Chosen: ") + folder);
        }));
    }

    void enterInAFieldCloses_data()
    {
        // The column holds object names, which the test looks up with findChild(). Renaming a
        // field in the window means changing its row here.
        QTest::addColumn<QString>("field");
        QTest::newRow("separator") << QStringLiteral("EdSep");
        QTest::newRow("extension") << QStringLiteral("EdExt");
    }
    void enterInAFieldCloses()
    {
        QFETCH(QString, field);
        Harness h;
        bool closed = false;
        QVERIFY(h.whileOpen([&](TFrmPrint &w) {
            auto *edit = w.findChild<QLineEdit *>(field);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            // Has to be read in here, because whileOpen() closes a window that is still open and
            // its result alone would not tell whether Return did it.
            closed = !w.isVisible();
        }));
        QVERIFY(closed);
    }

    // "Choose a folder" tidies both fields and falls back to "do not use"
    // for an empty one.
    void tidying_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("tidySeparator");
        QTest::addColumn<QString>("tidyExtension");
        QTest::addColumn<bool>("separatorUsed");
        QTest::addColumn<bool>("extensionUsed");
        QTest::newRow("as they start") << "-" << "MP3" << "-" << "MP3" << true << true;
        // Tabs and control characters such as \x01 are cut from the ends as well as blanks, so "\t
        // mp3 \x01" becomes "mp3".
        QTest::newRow("blanks around") << " - " << "\t mp3 \x01" << "-" << "mp3" << true << true;
        // The two fields are judged apart: the extension trims to nothing and goes to "do not
        // use", while the separator stays in use.
        QTest::newRow("only blanks in the extension") << "-" << "   " << "-" << "" << true << false;
        QTest::newRow("only blanks in the separator") << " \t" << "MP3" << "" << "MP3" << false << true;
        QTest::newRow("both empty") << "" << "" << "" << "" << false << false;
        QTest::newRow("inner blanks stay") << "- -" << "m p3" << "- -" << "m p3" << true << true;
    }
    void tidying()
    {
        QFETCH(QString, separator);
        QFETCH(QString, extension);
        Harness h;
        TFrmPrint &w = *h.list;
        w.EdSep->setText(separator);
        w.EdExt->setText(extension);
        // The folder is left empty here, as the tidying does not depend on any files being found.
        h.choose(h.filesFolder());
        // QTEST compares with the data column of that name in the current row, which is why the
        // four expected columns are not fetched above.
        QTEST(w.EdSep->text(), "tidySeparator");
        QTEST(w.EdExt->text(), "tidyExtension");
        QTEST(w.RadUseSep->isChecked(), "separatorUsed");
        QTEST(w.RadUseExt->isChecked(), "extensionUsed");
        // Exactly one button of the separator pair is selected, whichever way the row goes.
        QCOMPARE(w.RadNoSep->isChecked(), !w.RadUseSep->isChecked());
        QCOMPARE(w.LblFolder->text(), QStringLiteral("Folder Chosen: ") + h.filesFolder());
    }

    // Fields changed after the folder was chosen are used as they stand:
    // an empty extension lists the names without one, an empty separator
    // makes every name a title line, a separator with blanks is matched
    // with them.
    void fieldsAfterTheFolderAreUsedAsTyped_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("text");
        // Only README has no extension. It has no "-" either, so it is listed as an indented title
        // without an artist.
        QTest::newRow("empty extension") << "-" << "" << crlf({"  README"});
        QTest::newRow("empty separator") << "" << "mp3" << crlf({"  a - b.mp3", "  c -d.mp3"});
        // "a - b.mp3" splits into the artist "a" and the title "b.mp3". "c -d.mp3" does not
        // contain " - " and so has no artist; coming after a group, it gets the gap line, an empty
        // heading and a rule of its own.
        QTest::newRow("separator with blanks") << " - " << "mp3"
                                               << crlf({"a", SongList::kRule, "  b.mp3", " ", "", SongList::kRule,
                                                        "  c -d.mp3"});
    }
    void fieldsAfterTheFolderAreUsedAsTyped()
    {
        QFETCH(QString, separator);
        QFETCH(QString, extension);
        QFETCH(QByteArray, text);
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder({"a - b.mp3", "c -d.mp3", "README"}));
        // The order matters: set before choosing, " - " would be trimmed to "-" and an empty field
        // would switch its option off.
        w.EdSep->setText(separator);
        w.EdExt->setText(extension);
        w.CmdOpen->click();
        // Both options stay on even when a field is empty, since the fall back to "do not use"
        // happens only on choosing a folder.
        QVERIFY(w.RadUseSep->isChecked());
        QVERIFY(w.RadUseExt->isChecked());
        QCOMPARE(readBytes(h.tempfile()), text);
    }

    void cancelledBrowser()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder());
        // An empty answer does not keep the earlier choice: the chosen folder is cleared and the
        // label shows only its fixed words.
        h.choose(QString());
        QCOMPARE(w.ChosenFolder, QString());
        QCOMPARE(w.LblFolder->text(), QStringLiteral("Folder Chosen: "));
        w.CmdOpen->click();
        w.CmdPrint->click();
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{plainBox(kNoFolder), plainBox(kNoFolder)}));
        QVERIFY(h.printer.printed.isEmpty());
        // The missing folder is noticed without leaving a print job begun.
        QVERIFY(!h.printer.active());
        QVERIFY(!QFile::exists(h.tempfile()));
        // The refused "Open Text" must leave the output set to the printer, or the next "Print
        // List" would write a file instead.
        QVERIFY(w.RadPrinter->isChecked());
        // A folder chosen afterwards: "Print List" prints.
        h.choose(h.filesFolder());
        w.CmdPrint->click();
        QCOMPARE(h.printer.printed.size(), 1);
        QVERIFY(!QFile::exists(h.tempfile()));
    }

    // A folder whose name looks like markup is shown as it is.
    void folderShownAsPlainText()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        // The slash in "</b>" is a path separator, so this names a folder "b> &amp; y" inside a
        // folder "a<b>x<". That is why mkpath() makes it, creating both levels.
        const QString folder = h.filesFolder() + QStringLiteral("/a<b>x</b> &amp; y");
        QVERIFY(QDir().mkpath(folder));
        h.choose(folder);
        QCOMPARE(w.LblFolder->text(), QStringLiteral("Folder Chosen: ") + folder);
        // text() gives back the string that was set whatever the format, so it cannot show how the
        // label draws it. By default a QLabel guesses from the text whether it is markup, so the
        // format itself is checked.
        for (const QLabel *label : w.findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }

    void rootFolder()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        // The one folder whose path already ends in a slash.
        h.choose(QStringLiteral("/"));
        QCOMPARE(w.LblFolder->text(), QStringLiteral("Folder Chosen: /"));
        // With every extension allowed, the list depends on the machine the test runs on, so only
        // the number of jobs is checked and not the lines.
        w.RadNoExt->setChecked(true);
        w.CmdPrint->click();
        QCOMPARE(h.printer.printed.size(), 1);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void infoBoxes_data()
    {
        // The column holds the button's object name, looked up by the test with findChild().
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("separator")
            << "BitBtn3"
            << "Use this option to separate your artists and song names neatly for printing or opening as a text "
               "file. For example, most people would name a song file like this: \"Tallowmere - Kentucky Rain.mp3\"  "
               "In that example your separator is the hyphen, separating the song and the artist name. You do not "
               "have to use the separator option, but it will give you a nice alternative for printing your song "
               "list in a formatted fashion.";
        QTest::newRow("extension")
            << "BitBtn5"
            << "Use this option to choose an entire folder of files, or choose just the files with the extension you "
               "enter in the box. It will default to MP3, but you can actually use this to print or display a list "
               "of any file types. You can also ignore this option and display or print all files.";
    }
    void infoBoxes()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        Harness h;
        h.list->findChild<QPushButton *>(button)->click();
        // The info boxes have their own icon and caption, unlike the other boxes with "MP3
        // Parvane" as the caption.
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{{MessageBox::Icon::Confirm, QStringLiteral("Confirm"), text}}));
    }

    // The example folder as text, byte for byte.
    void exampleTextFiles_data()
    {
        QTest::addColumn<bool>("useSeparator");
        QTest::addColumn<bool>("useExtension");
        QTest::addColumn<QByteArray>("text");
        const QByteArray rule = SongList::kRule;
        // Sorting ignores case: "intro.mp3" comes before "Marrow", though by character code "M"
        // (77) would come before "i" (105). The two Quill songs share one heading. The line with a
        // single blank closes an artist's group, so none follows "intro.mp3".
        QTest::newRow("start values") << true << true
                                      << crlf({"  intro.mp3", "Marrow", rule, "  Tide.mp3", " ", "Quill", rule,
                                               "  Dawn.mp3", "  Rain.mp3"});
        QTest::newRow("no separator") << false << true
                                      << crlf({"intro.mp3", "Marrow - Tide.mp3", "Quill - Dawn.mp3",
                                               "Quill - Rain.mp3"});
        // "Tempfile.txt" appears because it already exists when the folder is read. Names without
        // an artist that follow a group get an empty heading and a rule, as "notes.txt" does after
        // Marrow. No gap line comes between "notes.txt" and "Quill", since only an artist's group
        // is closed by one.
        QTest::newRow("all files: the list lists itself")
            << true << false
            << crlf({"  intro.mp3", "Marrow", rule, "  Tide.mp3", " ", "", rule, "  notes.txt", "Quill", rule,
                     "  Dawn.mp3", "  Rain.mp3", " ", "", rule, "  Tempfile.txt"});
    }
    void exampleTextFiles()
    {
        QFETCH(bool, useSeparator);
        QFETCH(bool, useExtension);
        QFETCH(QByteArray, text);
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder());
        (useSeparator ? w.RadUseSep : w.RadNoSep)->setChecked(true);
        (useExtension ? w.RadUseExt : w.RadNoExt)->setChecked(true);
        w.CmdOpen->click();
        QCOMPARE(readBytes(h.tempfile()), text);
        // The window remembers the path it wrote, and the same path goes to the shell.
        QCOMPARE(w.ListTextPath, h.tempfile());
        QCOMPARE(h.shell.opened, QStringList{h.tempfile()});
        QVERIFY(h.dialogs.boxes.isEmpty());
        // "Open Text" sets the output back to the printer when it is done.
        QVERIFY(w.RadPrinter->isChecked());
        QVERIFY(h.printer.printed.isEmpty());
    }

    // The same lists on the printer.
    void examplePrinted()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder());
        w.CmdPrint->click();
        // The folder is not chosen again: the second click reads the options and lists the folder
        // anew.
        w.RadNoSep->setChecked(true);
        w.CmdPrint->click();
        // The printer gets the same lines as the text file, but as separate strings without line
        // ends.
        const QStringList grouped = {QStringLiteral("  intro.mp3"), QStringLiteral("Marrow"), SongList::kRule,
                                     QStringLiteral("  Tide.mp3"), QStringLiteral(" "), QStringLiteral("Quill"),
                                     QString::fromLatin1(SongList::kRule), QStringLiteral("  Dawn.mp3"), QStringLiteral("  Rain.mp3")};
        const QStringList plain = {QStringLiteral("intro.mp3"), QStringLiteral("Marrow - Tide.mp3"),
                                   QStringLiteral("Quill - Dawn.mp3"), QStringLiteral("Quill - Rain.mp3")};
        QCOMPARE(h.printer.printed, (QList<QStringList>{grouped, plain}));
        // Four entries and not eight, so the list is emptied before each run. It holds the lines
        // of the last run, here the plain names.
        QCOMPARE(w.ListFiles->count(), 4);
        QCOMPARE(w.ListFiles->item(0)->text(), QStringLiteral("intro.mp3"));
        QVERIFY(!QFile::exists(h.tempfile()));
        QVERIFY(h.shell.opened.isEmpty());
    }

    // The text file in folders of other kinds.
    void textFileCases_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("text");
        // The extension matches in any case. The list's own file ends in .txt and exists by the
        // time the folder is read, so it lists itself.
        QTest::newRow("txt in any case lists the list")
            << QList<QByteArray>{"a.TXT", "b.mp3"} << "tXt" << crlf({"  a.TXT", "  Tempfile.txt"});
        // The old file holds the 13 bytes "earlier bytes" and the new text is 9 bytes long, so
        // anything left over from the old one would show in the comparison.
        QTest::newRow("earlier Tempfile.txt replaced")
            << QList<QByteArray>{"Tempfile.txt", "x.mp3"} << "MP3" << crlf({"  x.mp3"});
        QTest::newRow("empty folder: an empty file") << QList<QByteArray>{} << "MP3" << QByteArray();
        // A name ending in a slash is made as a folder, and it has to come before the file inside
        // it. The subfolder is left out although its own name ends in .mp3.
        QTest::newRow("hidden files listed, subfolders not")
            << QList<QByteArray>{".hidden.mp3", "sub.mp3/", "sub.mp3/in.mp3"} << "mp3" << crlf({"  .hidden.mp3"});
        // The question mark stands for exactly one character, so "mp?" takes mp3 and MP2.
        QTest::newRow("the extension is a wildcard")
            << QList<QByteArray>{"a.mp3", "b.MP2", "c.tar.gz", "d.wav"} << "mp?" << crlf({"  a.mp3", "  b.MP2"});
        // The whole of ".tar.gz" has to end the name, so "d.gz" is not listed.
        QTest::newRow("an extension of two parts")
            << QList<QByteArray>{"a.mp3", "c.tar.gz", "d.gz"} << "tar.gz" << crlf({"  c.tar.gz"});
        // Headings are compared with their case, so the two spellings form two groups.
        QTest::newRow("Quill and QUILL")
            << QList<QByteArray>{"Quill - b.mp3", "QUILL - a.mp3"} << "mp3"
            << crlf({"QUILL", SongList::kRule, "  a.mp3", " ", "Quill", SongList::kRule, "  b.mp3"});
    }
    void textFileCases()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, extension);
        QFETCH(QByteArray, text);
        Harness h;
        for (const QByteArray &name : files) {
            const QString path = h.filesFolder() + QLatin1Char('/') + QString::fromUtf8(name);
            if (name.endsWith('/'))
                QDir().mkpath(path);
            else
                writeBytes(path, "earlier bytes");
        }
        TFrmPrint &w = *h.list;
        w.EdExt->setText(extension);
        h.choose(h.filesFolder());
        w.CmdOpen->click();
        QCOMPARE(readBytes(h.tempfile()), text);
        QCOMPARE(h.shell.opened, QStringList{h.tempfile()});
    }

    // A text file that cannot be made: the error box, no opening, and the
    // next "Print List" prints.
    void textFileThatCannotBeMade_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("Tempfile.txt is a folder") << false;
        QTest::newRow("a folder without write access") << true;
    }
    void textFileThatCannotBeMade()
    {
        QFETCH(bool, readOnlyFolder);
        // File permissions do not stop root, so the file would be written and the expected error
        // would never come.
        if (readOnlyFolder && geteuid() == 0)
            QSKIP("root may write into any folder");
        Harness h;
        TFrmPrint &w = *h.list;
        const QString folder = h.folder({"a.mp3"});
        if (readOnlyFolder)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        else
            QDir(folder).mkdir(QStringLiteral("Tempfile.txt"));
        h.choose(folder);
        w.CmdOpen->click();
        // Write access is given back before the first check, because a failed check returns at
        // once and the folder could then not be emptied and removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].icon, MessageBox::Icon::Error);
        QCOMPARE(h.dialogs.boxes[0].caption, QStringLiteral("MP3 Parvane"));
        // Only the full stop is checked, since the reason differs between the two rows.
        QVERIFY(h.dialogs.boxes[0].text.endsWith(QLatin1Char('.')));
        QVERIFY(h.shell.opened.isEmpty());
        QVERIFY(w.RadPrinter->isChecked());
        // Printing needs no file in the folder, so it works even while "Tempfile.txt" is a folder.
        w.CmdPrint->click();
        QCOMPARE(h.printer.printed, (QList<QStringList>{{QStringLiteral("  a.mp3")}}));
    }

    void openTextThenPrintList()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder({"a.mp3"}));
        w.CmdOpen->click();
        QCOMPARE(h.shell.opened.size(), 1);
        QVERIFY(h.printer.printed.isEmpty());
        w.CmdPrint->click();
        // Still one: printing neither writes the text again nor opens it a second time.
        QCOMPARE(h.shell.opened.size(), 1);
        QCOMPARE(h.printer.printed.size(), 1);
    }

    void shellCannotOpen()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder({"a.mp3"}));
        // Makes the fake shell report failure. The file is written before the shell is asked, so
        // it must still be complete at the end.
        h.shell.result = false;
        w.CmdOpen->click();
        QCOMPARE(h.dialogs.boxes,
                 QList<MessageBox>{plainBox(QStringLiteral("The text file has been created under the name ") + h.tempfile()
                                            + QStringLiteral(" but could not open automatically. You will have to open "
                                                             "this file manually through your file manager."))});
        QCOMPARE(readBytes(h.tempfile()), crlf({"  a.mp3"}));
    }

    void noDefaultPrinter()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder({"a.mp3"}));
        // Given without a full stop, while the expected box text ends in one: the window adds it.
        h.printer.failure = QStringLiteral("There is no default printer");
        w.CmdPrint->click();
        QCOMPARE(h.dialogs.boxes, (QList<MessageBox>{{MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"),
                                                      QStringLiteral("There is no default printer.")}}));
        // The printer is asked before the folder is listed, so a printer that cannot start leaves
        // the list empty.
        QCOMPARE(w.ListFiles->count(), 0);
        QVERIFY(h.printer.printed.isEmpty());
        QVERIFY(w.RadPrinter->isChecked());
    }

    // A folder that went away after it was chosen: the error, and the begun
    // job dropped rather than printed empty.
    void folderGoneBeforePrinting()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        const QString gone = h.filesFolder() + QStringLiteral("/gone");
        QDir().mkdir(gone);
        h.choose(gone);
        // Removed only after it was chosen, so the window still holds the path and notices the
        // loss when it reads the folder.
        QDir().rmdir(gone);
        w.CmdPrint->click();
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("Cannot read the folder %1: No such file or directory.").arg(gone));
        QVERIFY(h.printer.printed.isEmpty());
        // The job is begun before the folder is read, so the failed read has to abort it. The
        // count shows that it was dropped and not just left open.
        QCOMPARE(h.printer.aborted, 1);
        QVERIFY(!h.printer.active());
    }

    // A folder whose read fails part-way (readdir ends with errno set): the
    // same error box, and no list of the names read before the failure.
    void folderReadFailsPartWay()
    {
        Harness h;
        TFrmPrint &w = *h.list;
        h.choose(h.folder({"a.mp3", "b.mp3", "c.mp3"}));
        // Static, so the lambda below can use the counter without capturing it. The separate
        // assignment sets it again on each run, which an initial value would not do.
        static int entriesLeft;
        // The folder has five entries: three songs, "." and "..". Three reads stop short of the
        // end and yield at least one song, whatever order the system returns them in.
        entriesLeft = 3;
        SongList::setEntryReader([](DIR *dir) -> dirent * {
            if (entriesLeft-- > 0)
                return readdir(dir);
            // readdir() returns null both at the end and on failure, and only errno tells the two
            // apart. Without this line the short list would pass as a complete one.
            errno = EIO;
            return nullptr;
        });
        w.CmdPrint->click();
        // The reader is set for the whole class and outlives this Harness, so it is taken back
        // before a failed check can leave the test.
        SongList::setEntryReader(nullptr);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("Cannot read the folder %1: Input/output error.").arg(h.filesFolder()));
        QVERIFY(h.printer.printed.isEmpty());
        QVERIFY(!h.printer.active());
        QVERIFY(w.RadPrinter->isChecked());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to stay below
// the class, because a Q_OBJECT class declared in a .cpp file gets its generated code from there.
QTEST_MAIN(TestSongListWindow)
#include "test_songlistwindow.moc"
