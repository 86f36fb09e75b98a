// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: start-up, the layout, choosing a
// source, the mode switch and closing.

#include "settings/WindowSize.h"
#include "tests/app/MainWindowHarness.h"
#include "tests/fakes/TestEnv.h"

#include <QFrame>
#include <QGroupBox>
#include <QMoveEvent>
#include <QScreen>
#include <QSessionManager>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstring>

namespace {

// Runs the main window against fake dialogs and players and checks what a user would see, what the
// players were told and what lands on disk. Each test builds its own MainWindowHarness, calls
// create() to get the window, acts through h.select() or clicks, and then compares widgets,
// w.state() and the boxes gathered in h.dialogs.boxes. Start-up reads the ini files and the stored
// "Ask" value inside create(), so a test that needs them has to write them first. Closing the
// window writes the size and the choice back, which the later tests read from disk.
const QString kSevere = QStringLiteral("A severe error has occurred, the file could not be read ");
// Expected when the file exists but the player refuses it; kSevere is expected when the file is
// missing. The trailing space in kSevere belongs to the compared text.
const QString kCannotOpen = QStringLiteral(
    "An error occurred trying to open the audio file. The file appears to be corrupt. Please verify that your "
    "file has the correct file extension and matches that audio format.");

// The box of a failure that a command reports itself. Its caption sets it apart from uncaughtBox,
// so a test that expects one of them also shows which path the error took.
MessageBox errorBox(const QString &text)
{
    return {MessageBox::Icon::Error, QStringLiteral("Error"), text};
}

// The box of an error that went past the command and was reported under the program's name, such
// as a failed conversion or a failed write of a settings file.
MessageBox uncaughtBox(const QString &text)
{
    return {MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"), text};
}

// Opens the store anew on each call. A missing key gives an invalid QVariant, whose toInt() is 0
// like a stored 0; closeSavesSizeAndChoice can still trust its 0, because start-up has already
// created the value as 1.
QVariant storedAsk()
{
    return QSettings(QStringLiteral("Halvorin"), QStringLiteral("Parvane")).value(QStringLiteral("Ask"));
}

// Call this before create(), which is where the window reads the choice. It takes a QVariant so
// that a test can also store text that is no number.
void storeAsk(const QVariant &value)
{
    QSettings store(QStringLiteral("Halvorin"), QStringLiteral("Parvane"));
    store.setValue(QStringLiteral("Ask"), value);
    // Writes the value to disk at once instead of leaving it to a later event loop pass.
    store.sync();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// slot of the same name without the ending, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and before each data row. The "Ask" store lives outside the harness
    // and is written at start-up and at close, so without this one test's choice would decide the
    // radio buttons of the next.
    void init() { MainWindowHarness::clearAskStore(); }

    // Starts with no ini files and no stored choice, so what is checked here are the defaults that
    // other tests take as their starting point.
    void firstRun()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();

        QCOMPARE(w.windowTitle(), QStringLiteral("MP3 Parvane"));
        QCOMPARE(w.size(), QSize(502, 609));
        QVERIFY(h.dialogs.boxes.isEmpty());

        QVERIFY(w.RadListen->isChecked());
        // The window is never shown in this test, so isVisible() would be false for all its
        // children. isHidden() tells whether the widget itself was hidden, which is what decides
        // if it appears along with the window.
        QVERIFY(!w.PanListen->isHidden());
        QVERIFY(w.PanByte->isHidden());
        QVERIFY(w.RadAsk->isChecked());
        QVERIFY(!w.RadDefault->isChecked());

        QVERIFY(w.Lblliteral->isHidden());
        QVERIFY(w.Lblsizecaption->isHidden());
        QVERIFY(!w.CmdSupport->isHidden());
        QVERIFY(!w.Image1->isHidden());
        QVERIFY(!w.Image1->pixmap().isNull());
        QVERIFY(w.Image2->isHidden());
        QVERIFY(w.Image4->isHidden());
        QVERIFY(!w.Image2->pixmap().isNull());
        QVERIFY(!w.Image4->pixmap().isNull());
        QVERIFY(w.Image3->pixmap().isNull());
        for (QLabel *placeholder : {w.LblCurrent, w.LblEnd, w.LblRealByte, w.LblRealTime})
            QVERIFY2(placeholder->text().isEmpty(), qPrintable(placeholder->objectName()));

        // The new-file area is hidden and its buttons disabled.
        for (QPushButton *button : {w.CmdPmp3, w.CmdOmp3, w.CmdSPlay})
            QVERIFY(!button->isEnabled());
        for (QLabel *label : {w.Label5, w.Label6, w.Label7, w.LblNewByte, w.LblName, w.LblPath})
            QVERIFY(label->isHidden());

        QVERIFY(!w.Timer2->isActive());
        QVERIFY(!w.Timer3->isActive());
        QVERIFY(w.state().PreviewClosed);
        QVERIFY(!w.state().SourceChosen);

        // The history file holds exactly the count; "Ask" is created as 1.
        QCOMPARE(readBytes(h.historyIni()), QByteArray("[Stat]\r\nNumber=0\r\n"));
        QCOMPARE(storedAsk().toInt(), 1);
        // The window-size file is written only when the window closes.
        QVERIFY(!QFile::exists(h.windowIni()));
    }

    void existingHistoryFileIsLeftAlone()
    {
        MainWindowHarness h;
        // The text has a comment, bare line feeds and no [Stat] section, so a rewrite of the file
        // or an added Number=0 would break the byte comparison.
        const QByteArray mine("; my notes\n[Other]\nkey=value\n");
        writeBytes(h.historyIni(), mine);
        h.create();
        QCOMPARE(readBytes(h.historyIni()), mine);
    }

    // One row per control: object name, parent's object name, place and text. The place is x, y,
    // width, height relative to the parent, so RadByte at 168,8 inside Panel3 at 91,132 stands at
    // 259,140 in the window. Moving a control to another parent changes both its parent and its
    // coordinates.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");

        // The object name doubles as the row's tag, so a failure names the control and a single
        // control can be run by itself from the command line.
        const auto row = [](const char *name, const char *parent, QRect place, const char *text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << place
                                << QString::fromUtf8(text);
        };
        row("Lblinfo", "Frmsplit", {5, 2, 482, 30},
            "Click \"Select\" to choose an MP3, then choose to \"Split by Byte Size\" or \"Split by Listening\". "
            "(Note that the original MP3 is never altered or changed). You can also create or print song lists.");
        row("Cmdselect", "Frmsplit", {136, 36, 181, 22}, "Select an MP3 file to split");
        row("Image1", "Frmsplit", {330, 49, 40, 32}, "");
        row("BitBtn2", "Frmsplit", {136, 65, 181, 22}, "Print/Create MP3 Listings");
        row("Lblliteral", "Frmsplit", {5, 96, 119, 18}, "FILE SELECTED:");
        row("LblFile", "Frmsplit", {134, 96, 356, 16}, "");
        row("Lblsizecaption", "Frmsplit", {5, 114, 129, 13}, "FILE SIZE (Total Bytes):");
        row("Lblsize", "Frmsplit", {134, 114, 275, 13}, "");
        row("Panel3", "Frmsplit", {91, 132, 302, 31}, "");
        row("RadListen", "Panel3", {14, 8, 133, 17}, "Split by Listening");
        row("RadByte", "Panel3", {168, 8, 124, 17}, "Split by Byte Size");
        row("Panel1", "Frmsplit", {7, 168, 484, 353}, "");
        // PanListen and PanByte lie on the same rectangle because only one of them shows at a
        // time; the mode switch hides one and shows the other. A change to one place needs the
        // same change to the other.
        row("PanListen", "Panel1", {8, 8, 468, 185}, "");
        row("PanByte", "Panel1", {8, 8, 468, 185}, "");
        row("Image2", "PanListen", {360, 11, 57, 49}, "");
        row("Image4", "PanByte", {354, 42, 57, 49}, "");
        row("SpinEdit1", "PanListen", {58, 15, 49, 23}, "");
        row("CmdRewind", "PanListen", {111, 15, 70, 22}, "Rewind");
        row("CmdForward", "PanListen", {207, 15, 70, 22}, "Forward");
        row("SpinEdit2", "PanListen", {282, 15, 49, 23}, "");
        row("CmdStop", "PanListen", {84, 48, 70, 22}, "Stop");
        row("CmdPause", "PanListen", {159, 48, 70, 22}, "Pause");
        row("CmdPlay", "PanListen", {235, 48, 70, 22}, "Play");
        row("ScrollBar1", "PanListen", {77, 76, 233, 13}, "");
        row("LblCurrent", "PanListen", {64, 92, 127, 16}, "");
        row("LblEnd", "PanListen", {273, 92, 104, 16}, "");
        row("CmdStart", "PanListen", {84, 118, 120, 22}, "Set Start Position");
        row("CmdEnd", "PanListen", {210, 118, 120, 22}, "Set End Position");
        row("Lblstarting", "PanListen", {84, 146, 110, 15}, "Start position set: ");
        row("Lblending", "PanListen", {84, 163, 110, 15}, "End position set:");
        row("Label8", "PanByte", {10, 6, 448, 30},
            "Alter the scrollbar positions to create your split file. Click the arrows to move by 1 byte, click "
            "or drag on the scrollbar to move by larger amounts.");
        row("Label3", "PanByte", {10, 42, 80, 15}, "Start at byte: ");
        row("Label2", "PanByte", {10, 86, 80, 15}, "End at byte:");
        row("BitBtn1", "PanByte", {170, 154, 128, 24}, "Split File Now");
        row("Label5", "Panel1", {8, 207, 102, 14}, "New File Byte Size:");
        row("LblNewByte", "Panel1", {118, 207, 158, 15}, "");
        row("Label6", "Panel1", {8, 223, 83, 14}, "New File Name:");
        row("LblName", "Panel1", {118, 223, 313, 17}, "");
        row("Label7", "Panel1", {8, 240, 105, 15}, "New File Location:");
        row("LblPath", "Panel1", {118, 240, 353, 15}, "");
        row("GroupBox2", "Panel1", {8, 260, 197, 83}, "When splitting files:");
        row("RadDefault", "GroupBox2", {8, 24, 179, 17}, "Use default MP3 location.");
        row("RadAsk", "GroupBox2", {8, 46, 179, 17}, "Ask me where to store the MP3.");
        row("Image3", "Panel1", {380, 260, 65, 42}, "");
        row("CmdPmp3", "Panel1", {216, 266, 156, 23}, "Play New MP3");
        row("CmdOmp3", "Panel1", {216, 293, 156, 23}, "Play With Default Player");
        row("CmdSPlay", "Panel1", {216, 320, 156, 23}, "Stop Playing New MP3");
        // The bottom buttons stand in columns 112 wide with 4 between them: 146 + 112 + 4 = 262,
        // and 262 + 112 + 4 = 378. A wider button would run into its neighbour.
        row("Button3", "Frmsplit", {262, 526, 112, 20}, "More Software");
        row("Button2", "Frmsplit", {378, 526, 112, 20}, "Help");
        row("CmdSupport", "Frmsplit", {146, 549, 112, 20}, "Support");
        row("CmdAbout", "Frmsplit", {262, 549, 112, 20}, "About");
        row("CmdCancel", "Frmsplit", {378, 549, 112, 20}, "Exit");
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);

        MainWindowHarness h;
        TFrmsplit &w = h.create();
        // The lookup goes by object name and searches all levels below the window, so a control
        // without its name set fails at the next line. That check leaves the test at once, which
        // keeps the null pointer from being used below.
        auto *control = w.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), place);
        // Stays empty for panels, scroll bars and spin boxes, which is why their rows give an
        // empty text. Radio buttons take the QAbstractButton branch, and labels that only carry a
        // picture report an empty text too.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(control))
            shown = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            shown = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            shown = group->title();
        QCOMPARE(shown, text);
    }

    // Checks the properties that the layout table has no column for: hints, ranges, steps, timer
    // intervals in milliseconds, and fonts.
    void hintsAndSettings()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        QCOMPARE(w.Cmdselect->toolTip(), QStringLiteral("Select an MP3 to split (original is NOT altered)"));
        QCOMPARE(w.CmdPmp3->toolTip(), QStringLiteral("Listen to your new MP3 that was split."));
        QCOMPARE(w.CmdOmp3->toolTip(),
                 QStringLiteral("Use the default player to listen to your new MP3 that was split."));
        QCOMPARE(w.CmdSPlay->toolTip(), QStringLiteral("Stop playing"));
        QCOMPARE(w.CmdStart->toolTip(), QStringLiteral("Click to set starting point of new MP3"));
        QCOMPARE(w.CmdEnd->toolTip(), QStringLiteral("Click to set ending point of new MP3"));
        QCOMPARE(w.SpinEdit1->toolTip(), QStringLiteral("Number to adjust when you click rewind"));
        QCOMPARE(w.SpinEdit2->toolTip(), QStringLiteral("Number to adjust when you click forward"));
        for (QSpinBox *step : {w.SpinEdit1, w.SpinEdit2}) {
            QCOMPARE(step->minimum(), 1);
            QCOMPARE(step->maximum(), 35000);
            QCOMPARE(step->value(), 1500);
        }
        // 100 is the range before a source is chosen. sourceTooLargeForByteOffsets and
        // fileThePlayerCannotOpen rely on it: a maximum still at 100 shows that the selection
        // stopped before it set that bar.
        QCOMPARE(w.ScrollBar1->maximum(), 100);
        QCOMPARE(w.ScrollStart->maximum(), 100);
        QCOMPARE(w.ScrollStart->pageStep(), 100);
        QCOMPARE(w.ScrollStart->singleStep(), 1);
        QCOMPARE(w.ScrollBar1->singleStep(), 5);
        QCOMPARE(w.Timer2->interval(), 50);
        QCOMPARE(w.Timer3->interval(), 1000);
        QVERIFY(w.Lblliteral->font().bold() && w.Lblliteral->font().underline());
        // family() returns the name that was asked for, so this holds even where the font is not
        // installed and another one is drawn.
        QCOMPARE(w.LblCurrent->font().family(), QStringLiteral("Courier New"));
        QVERIFY(!w.windowIcon().isNull());
    }

    void restoresSize_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QSize>("size");
        // A null array means that no file is written at all. restoresSize tests isNull(), so an
        // empty array that is not null would create an empty file instead.
        QTest::newRow("no file") << QByteArray() << QSize(502, 609);
        QTest::newRow("both") << QByteArray("[frmsplit]\r\nW=640\r\nH=560\r\n") << QSize(640, 560);
        // Width and height are judged separately: the 0 leaves the default width of 502, while the
        // height of 560 is taken.
        QTest::newRow("width 0 keeps width") << QByteArray("[frmsplit]\r\nW=0\r\nH=560\r\n") << QSize(502, 560);
        // A size nobody can use is held to a small minimum and to the screen
        // (-1: the screen's available width or height).
        QTest::newRow("one pixel") << QByteArray("[frmsplit]\r\nW=1\r\nH=1\r\n") << QSize(320, 240);
        QTest::newRow("far larger than the screen") << QByteArray("[frmsplit]\r\nW=100000\r\nH=100000\r\n")
                                                    << QSize(-1, -1);
        QTest::newRow("taller than the screen") << QByteArray("[frmsplit]\r\nW=400\r\nH=100000\r\n")
                                                << QSize(400, -1);
        // 0x200 is 2 * 256 = 512. The height is missing from the file, so it keeps its default of
        // 609.
        QTest::newRow("hex 0x") << QByteArray("[frmsplit]\r\nW=0x200\r\n") << QSize(512, 609);
        // The section and the key are written in the other case here, so this row also shows that
        // names are matched without regard to case.
        QTest::newRow("hex $") << QByteArray("[FRMSPLIT]\r\nw=$200\r\n") << QSize(512, 609);
        QTest::newRow("not a number") << QByteArray("[frmsplit]\r\nW=abc\r\nH=\r\n") << QSize(502, 609);
    }

    // Checks the size twice: as create() restores it, before the window is shown, and again after
    // the first showing, when the frame is known and may force a smaller size.
    void restoresSize()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QSize, size);
        MainWindowHarness h;
        if (!ini.isNull())
            writeBytes(h.windowIni(), ini);
        TFrmsplit &w = h.create();
        const QSize available = w.screen()->availableGeometry().size();
        // Replaces the -1 of a row by the real screen measure, which is not known when the rows
        // are made. Only the local copy that QFETCH made is changed.
        if (size.width() < 0)
            size.setWidth(available.width());
        if (size.height() < 0)
            size.setHeight(available.height());
        QCOMPARE(w.size(), size);
        QVERIFY(h.dialogs.boxes.isEmpty());

        // At its first showing the window with its frame fits the available
        // area and stands centred in it, its title bar on the screen: a size
        // too large for that is held to the area less the frame's extent.
        // A close saves what it shows.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                      .arg(frame.x()).arg(frame.y())
                                                      .arg(frame.width()).arg(frame.height())));
        // One pixel is allowed because QRect::center() rounds to whole pixels, so the two centres
        // can differ although the window is centred.
        QVERIFY((frame.center() - area.center()).manhattanLength() <= 1);
        // The frame's extent comes from the window manager, so it can only be asked for after the
        // window has been exposed.
        const QMargins extent = w.windowHandle()->frameMargins();
        QCOMPARE(w.size(), heldWithinArea(size, extent, area.size()));
        w.close();
        // Compares with the size the window has now, not with the row's. Where the first showing
        // made the window smaller, the file has to hold the smaller size.
        QCOMPARE(ReadWindowWidth(QStringLiteral("frmsplit"), h.windowIni()), w.width());
        QCOMPARE(ReadWindowHeight(QStringLiteral("frmsplit"), h.windowIni()), w.height());
    }

    void storedAskChoosesLocation_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("ask");
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("1") << QVariant(1) << true;
        // Any value other than 0 counts as "ask". The close then stores 1, so the 7 does not
        // survive.
        QTest::newRow("7") << QVariant(7) << true;
    }

    void storedAskChoosesLocation()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, ask);
        // Stored ahead of create(), since the window reads the choice while it starts.
        storeAsk(stored);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        QCOMPARE(w.RadAsk->isChecked(), ask);
        QCOMPARE(w.RadDefault->isChecked(), !ask);
        // The next close writes the choice back as 0 or 1.
        w.close();
        QCOMPARE(storedAsk().toInt(), ask ? 1 : 0);
    }

    // A stored choice that cannot be read is reported, and start-up still
    // completes, taking "ask".
    void unreadableAskStillStarts()
    {
        storeAsk(QStringLiteral("not a number"));
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{uncaughtBox(QStringLiteral("Failed to get data for 'Ask'."))});
        QVERIFY(w.RadAsk->isChecked());
        // These checks look at other results of start-up: the history file, the hidden captions,
        // the pictures. They would fail if the bad value had ended start-up halfway.
        QVERIFY(QFile::exists(h.historyIni()));
        QVERIFY(!w.CmdSupport->isHidden());
        QVERIFY(w.Lblliteral->isHidden());
        QVERIFY(!w.Image2->pixmap().isNull());
    }

    // A history file that cannot be created is reported, and start-up still
    // completes.
    void historyNotCreatableStillStarts()
    {
        MainWindowHarness h;
        // A plain file used as a parent folder makes the path impossible to create, whatever
        // rights the user running the test has.
        const QString blocker = h.makeFile(QStringLiteral("not-a-folder"), 10);
        const QString configDir = blocker + QStringLiteral("/config");
        TFrmsplit &w = h.create(QString(), configDir);
        QCOMPARE(h.dialogs.boxes,
                 QList<MessageBox>{uncaughtBox(
                     QStringLiteral("Unable to write to %1/zo3rez.ini.").arg(configDir))});
        QVERIFY(!w.CmdSupport->isHidden());
        QVERIFY(w.Lblliteral->isHidden());
        QVERIFY(!w.Image2->pixmap().isNull());
        QVERIFY(!w.Image4->pixmap().isNull());
        QVERIFY(w.RadListen->isChecked());
    }

    void selectingAFile()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("song.mp3"), 123456);
        // The length has to be known to the fake player before the file is selected, because
        // LblEnd and the maximum of ScrollBar1 are filled from it during the selection.
        h.sourcePlayer->lengths.insert(path, 215000);

        h.select(path);

        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(h.dialogs.openRequests.size(), 1);
        // No folder has been remembered yet, so the first dialog gets an empty starting folder;
        // the end of this test checks the remembered one.
        QCOMPARE(h.dialogs.openRequests[0].initialDir, QString());
        QCOMPARE(h.dialogs.openRequests[0].filter, QStringLiteral("MP3|*.mp3"));

        QCOMPARE(w.LblFile->text(), path);
        QVERIFY(!w.Lblliteral->isHidden());
        QCOMPARE(w.Lblsize->text(), QStringLiteral("123456"));
        QVERIFY(!w.Lblsizecaption->isHidden());
        QCOMPARE(w.ScrollStart->maximum(), 123456);
        QCOMPARE(w.ScrollEnd->maximum(), 123456);
        QCOMPARE(w.ScrollStart->value(), 0);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("0"));
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("123456"));
        QCOMPARE(w.LblRealTime->text(), QStringLiteral("Based on settings above, the new split size will be:"));
        QCOMPARE(w.LblRealByte->text(), QStringLiteral("123456"));
        QVERIFY(w.Image1->isHidden());
        QVERIFY(!w.Image2->isHidden());
        QVERIFY(!w.Image4->isHidden());

        QCOMPARE(h.sourcePlayer->fileName(), path);
        QVERIFY(h.sourcePlayer->isOpen());
        QCOMPARE(w.LblCurrent->text(), QStringLiteral("0"));
        QCOMPARE(w.LblEnd->text(), QStringLiteral("215000"));
        QCOMPARE(w.ScrollBar1->maximum(), 215000);
        QVERIFY(w.state().SourceChosen);
        QCOMPARE(w.state().SourcePath, path);
        QCOMPARE(w.state().SourceSize, qint64(123456));

        // The folder is remembered, with its trailing separator, and the next
        // dialog starts there.
        QVERIFY(readBytes(h.historyIni()).contains("[History]\r\nLast Dir=" + h.filesFolder().toUtf8() + "/\r\n"));
        // An empty answer cancels the dialog. The request is recorded all the same, and its
        // starting folder is all that is wanted here.
        h.dialogs.openAnswers.enqueue(QString());
        w.Cmdselect->click();
        QCOMPARE(h.dialogs.openRequests.last().initialDir, h.filesFolder() + QLatin1Char('/'));
    }

    // A name with markup in it is shown as it is, in every label.
    void namesAreShownAsPlainText()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("a<b>x<i>y &amp; z.mp3"), 100);
        h.select(path);
        QCOMPARE(w.LblFile->text(), path);
        const QList<QLabel *> labels = w.findChildren<QLabel *>();
        // Keeps the loop below from passing on an empty or nearly empty list.
        QVERIFY(labels.size() > 20);
        // text() gives back the raw string in any format, so comparing it proves nothing about the
        // display. With the default format Qt would guess that a name with tags is rich text; the
        // fixed plain format rules that out.
        for (const QLabel *label : labels)
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }

    void selectionClearsMarksAndKeepsThumbs()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        h.select(h.makeFile(QStringLiteral("big.mp3"), 50000));
        // Written straight into the labels, in place of listening and setting the two positions,
        // so that there is something for the next selection to clear.
        w.LblPosS->setText(QStringLiteral("1200"));
        w.LblPosE->setText(QStringLiteral("3400"));
        w.ScrollStart->setValue(20000);
        w.ScrollEnd->setValue(50000);

        // A smaller file pulls the thumbs back to its size; the labels show
        // the whole new file.
        h.select(h.makeFile(QStringLiteral("small.mp3"), 30000));
        // Lowering a bar's maximum moves only a value above it: 20000 lies below 30000 and stays,
        // while 50000 is cut to 30000.
        QCOMPARE(w.ScrollStart->value(), 20000);
        QCOMPARE(w.ScrollEnd->value(), 30000);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("0"));
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("30000"));
        QVERIFY(w.LblPosS->text().isEmpty());
        QVERIFY(w.LblPosE->text().isEmpty());
    }

    // A file of 0 bytes is accepted, and both bars get the range 0 to 0, so neither can be moved.
    void emptyFile()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        h.select(h.makeFile(QStringLiteral("empty.mp3"), 0));
        QCOMPARE(w.Lblsize->text(), QStringLiteral("0"));
        QCOMPARE(w.ScrollStart->maximum(), 0);
        QCOMPARE(w.ScrollEnd->maximum(), 0);
        QCOMPARE(w.LblByteStart->text(), QStringLiteral("0"));
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("0"));
    }

    // Byte offsets are 32-bit: a larger source is refused with the
    // conversion error, and nothing after the size label changes.
    void sourceTooLargeForByteOffsets()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.filesFolder() + QStringLiteral("/huge.mp3");
        {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // 1 << 31 is 2147483648, one more than the largest signed 32-bit value of 2147483647,
            // so this is the smallest size that must be refused. The block around it closes the
            // file before it is selected.
            QVERIFY(huge.resize(qint64(1) << 31)); // sparse: costs no disk
        }

        h.select(path);

        QCOMPARE(h.dialogs.boxes,
                 QList<MessageBox>{uncaughtBox(QStringLiteral("'2147483648' is not a valid integer value."))});
        QCOMPARE(w.Lblsize->text(), QStringLiteral("2147483648"));
        QCOMPARE(w.ScrollStart->maximum(), 100);
        QVERIFY(w.LblByteEnd->text().isEmpty());
        QVERIFY(!readBytes(h.historyIni()).contains("Last Dir"));
        QVERIFY(!h.sourcePlayer->isOpen());
        QVERIFY(!w.state().SourceChosen);
    }

    void cancelledSelectionHidesNewFileArea()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("song.mp3"), 1000);
        h.select(path);
        // As after a split: the new-file area shows, the pointer beside it.
        w.ToggleNewFilePanel();
        w.Image3->show();
        QVERIFY(w.CmdPmp3->isEnabled());

        h.select(QString()); // cancel
        for (QPushButton *button : {w.CmdPmp3, w.CmdOmp3, w.CmdSPlay})
            QVERIFY(!button->isEnabled());
        for (QLabel *label : {w.Label5, w.Label6, w.Label7, w.LblNewByte, w.LblName, w.LblPath})
            QVERIFY(label->isHidden());
        QVERIFY(w.Image3->isHidden());
        // Cancelling touches only the new-file area; the source chosen earlier stays in the state
        // and on its label.
        QCOMPARE(w.state().SourcePath, path);
        QCOMPARE(w.LblFile->text(), path);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // Selects a good file first, so that the checks can tell what the failed selection replaced
    // and what it left standing.
    void missingFile()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString good = h.makeFile(QStringLiteral("song.mp3"), 4096);
        h.select(good);
        const QString missing = h.filesFolder() + QStringLiteral("/no such file.mp3");

        h.select(missing);

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{errorBox(kSevere)});
        QCOMPARE(w.LblFile->text(), missing);
        QVERIFY(!w.Lblliteral->isHidden());
        // The name label already shows the missing file, but the size label still has the 4096 of
        // the good one, because no new size could be read. The state marks this with a size of -1,
        // and the player keeps the good file open.
        QCOMPARE(w.Lblsize->text(), QStringLiteral("4096"));
        QCOMPARE(w.state().SourceSize, qint64(-1));
        QVERIFY(w.state().SourceChosen);
        QCOMPARE(h.sourcePlayer->fileName(), good);
        QVERIFY(h.sourcePlayer->isOpen());
    }

    void fileThePlayerCannotOpen()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("noise.mp3"), 2048);
        // Makes the fake player refuse this path. The file itself exists and has a size, so the
        // selection gets as far as the player before it fails.
        h.sourcePlayer->unplayable << path;

        h.select(path);

        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{errorBox(kCannotOpen)});
        QVERIFY(!h.sourcePlayer->isOpen());
        QVERIFY(!w.state().SourceChosen);
        QVERIFY(w.LblEnd->text().isEmpty());
        QCOMPARE(w.ScrollBar1->maximum(), 100);
        // What came before the player stays done.
        QCOMPARE(w.LblByteEnd->text(), QStringLiteral("2048"));
        QVERIFY(readBytes(h.historyIni()).contains("Last Dir="));
    }

    void modeSwitch()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        h.select(h.makeFile(QStringLiteral("song.mp3"), 1000));
        // The player and the timer are started directly, so the checks below see a real change
        // from playing to stopped and from active to inactive.
        h.sourcePlayer->play();
        w.Timer2->start();

        QTest::mouseClick(w.RadByte, Qt::LeftButton);
        QVERIFY(w.RadByte->isChecked());
        QVERIFY(!w.PanByte->isHidden());
        QVERIFY(w.PanListen->isHidden());
        // Choosing the byte panel stops listening.
        QCOMPARE(h.sourcePlayer->mode(), MediaPlayer::Stopped);
        QVERIFY(!w.Timer2->isActive());

        QTest::mouseClick(w.RadListen, Qt::LeftButton);
        QVERIFY(!w.PanListen->isHidden());
        QVERIFY(w.PanByte->isHidden());
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // The commands that work on the source close an open preview first:
    // choosing a file (also when the dialog is cancelled) and choosing to
    // split by listening.
    void sourceCommandsCloseThePreview_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("select, cancelled") << "select";
        QTest::newRow("split by listening") << "listen";
    }

    void sourceCommandsCloseThePreview()
    {
        QFETCH(QString, command);
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("song.mp3"), 1000);
        h.select(path);
        // The window starts in listening mode, where a click on RadListen does nothing. Going to
        // the byte panel first makes the later click a real change of mode.
        w.RadByte->click();
        h.playPreview(path);

        if (command == QLatin1String("select"))
            h.select(QString());
        else
            QTest::mouseClick(w.RadListen, Qt::LeftButton);

        // The player, the PreviewClosed flag and Timer3 belong together: while a preview plays the
        // player is open, the flag is false and the timer runs. Closing has to reset all three.
        QVERIFY(!h.previewPlayer->isOpen());
        QVERIFY(w.state().PreviewClosed);
        QVERIFY(!w.Timer3->isActive());
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // Clicking the mode that is already selected does nothing at all; the
    // preview goes on.
    void clickingTheSelectedModeDoesNothing()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        const QString path = h.makeFile(QStringLiteral("song.mp3"), 1000);
        h.playPreview(path);

        QTest::mouseClick(w.RadListen, Qt::LeftButton);
        QCOMPARE(h.previewPlayer->mode(), MediaPlayer::Playing);
        QVERIFY(!w.state().PreviewClosed);
        QVERIFY(w.Timer3->isActive());
    }

    void stopBeforeAnySourceIsSilent()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        // Started by hand, as nothing has been played; the stop must halt the timer even though
        // the player has no file open.
        w.Timer2->start();
        w.CmdStop->click();
        QVERIFY(!w.Timer2->isActive());
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void stopThatFailsIsReported()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        h.select(h.makeFile(QStringLiteral("song.mp3"), 1000));
        h.sourcePlayer->play();
        // Commands named in this list fail on each call, so a repeated stop fails as well.
        h.sourcePlayer->failing << QStringLiteral("stop");
        w.CmdStop->click();
        // The second attempt fails too: its error reaches the report; the
        // command's own box does not follow.
        QCOMPARE(h.dialogs.boxes.size(), 1);
        // This is the caption of uncaughtBox; a box from the command itself would be captioned
        // "Error".
        QCOMPARE(h.dialogs.boxes[0].caption, QStringLiteral("MP3 Parvane"));
        QCOMPARE(h.dialogs.boxes[0].icon, MessageBox::Icon::Error);
    }

    void closeSavesSizeAndChoice()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        // The size must fit the screen together with the frame, or the first showing would make
        // the window smaller and the file would not hold 600 by 550.
        w.resize(600, 550);
        w.RadDefault->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QTest::mouseClick(w.CmdCancel, Qt::LeftButton);

        QVERIFY(!w.isVisible());
        QCOMPARE(readBytes(h.windowIni()), QByteArray("[frmsplit]\r\nW=600\r\nH=550\r\n"));
        QCOMPARE(storedAsk().toInt(), 0);
        QVERIFY(h.dialogs.boxes.isEmpty());

        // And the next run opens at that size.
        MainWindowHarness next;
        // The second harness has its own program folder, so the file is copied over to play the
        // part of the next run.
        writeBytes(next.windowIni(), readBytes(h.windowIni()));
        QCOMPARE(next.create().size(), QSize(600, 550));
    }

    // The end of the desktop session runs the close check: the size and the
    // choice are saved, and the window stays as it is until the session
    // really ends.
    void sessionEndSavesSizeAndChoice()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.resize(610, 540);
        w.RadDefault->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *session = qApp->findChild<QSessionManager *>();
        QVERIFY(session);

        // Sent by hand in place of a real end of session. The window must save on this signal
        // alone, since no close event comes with it.
        emit qApp->commitDataRequest(*session);

        QCOMPARE(readBytes(h.windowIni()), QByteArray("[frmsplit]\r\nW=610\r\nH=540\r\n"));
        QCOMPARE(storedAsk().toInt(), 0);
        QVERIFY(w.isVisible());
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // A maximized window's size is kept; the next run opens a normal
    // window of that size.
    void closeWhileMaximized()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window manager maximizes the window in its own time, so the test waits before it
        // takes the size.
        QTRY_VERIFY(w.isMaximized());
        const QSize maximized = w.size();
        // Makes sure that the size really changed; with the default size still in place, the
        // comparison of the file would say nothing about maximizing.
        QVERIFY(maximized != QSize(502, 609));
        w.close();

        MainWindowHarness next;
        const QByteArray stored = readBytes(h.windowIni());
        QCOMPARE(stored, QByteArray("[frmsplit]\r\nW=") + QByteArray::number(maximized.width()) + "\r\nH="
                             + QByteArray::number(maximized.height()) + "\r\n");
        writeBytes(next.windowIni(), stored);
        TFrmsplit &again = next.create();
        QCOMPARE(again.size(), maximized);
        QVERIFY(!again.isMaximized());

        // Shown, it fits the screen with its frame, its title bar on the
        // screen; what is stored stays as it is until the window closes.
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        const QRect area = again.screen()->availableGeometry();
        QVERIFY(area.contains(again.frameGeometry()));
        QVERIFY(!again.isMaximized());
        QCOMPARE(readBytes(next.windowIni()), stored);
    }

    // The window manager may state the frame's extent late, after the moves
    // of the first placement (seen under openbox after a maximized close):
    // the frame is held inside the area then too, until the user's first
    // click.
    void frameHeldInsideWhenItsExtentComesLate()
    {
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWindow *handle = w.windowHandle();
        const QRect area = w.screen()->availableGeometry();
        QTRY_VERIFY(area.contains(w.frameGeometry()));
        // The moves of a first placement, and more.
        for (int i = 0; i < 20; ++i) {
            // Old and new position are the same, so nothing moves; the window only sees more move
            // events than a first placement sends. What is corrected after this cannot come from
            // those early moves.
            QMoveEvent move(handle->position(), handle->position());
            QCoreApplication::sendEvent(handle, &move);
        }
        QCoreApplication::processEvents();

        // The window manager's placement leaves the frame's bottom below the
        // area; then it states the frame (a PropertyNotify of the window).
        const auto stateFrame = [handle] {
            alignas(8) uchar event[32] = {28};
            // In an X11 PropertyNotify event the window id stands at byte 4, after the type, a
            // padding byte and the sequence number. It tells the receiver which window is meant.
            const quint32 id = quint32(handle->winId());
            std::memcpy(event + 4, &id, sizeof id);
            qintptr result = 0;
            // Hands the event to the installed native event filters directly, without going
            // through the X server, so the test decides the moment at which the frame is stated.
            QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
        };
        // Puts about the lower half of the frame below the area. With the area's bottom at 719 and
        // a frame 640 high, y is 719 - 320 = 399 and the frame reaches down to 1038.
        const QPoint below(w.x(), area.bottom() - w.frameGeometry().height() / 2);
        w.move(below);
        QTRY_COMPARE(w.pos(), below);
        QCoreApplication::processEvents();
        // Shows that the move alone brings no correction, so the one that follows is due to the
        // stated frame.
        QVERIFY(!area.contains(w.frameGeometry()));
        stateFrame();
        QTRY_VERIFY(area.contains(w.frameGeometry()));

        // After a click the window stands where the user puts it.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(5, 5));
        w.move(below);
        QTRY_COMPARE(w.pos(), below);
        stateFrame();
        // Gives an unwanted correction the chance to happen; without it the comparison could pass
        // before the window had reacted.
        QCoreApplication::processEvents();
        QCOMPARE(w.pos(), below);
    }

    // A window-size file that cannot be written is reported, and the window
    // closes all the same.
    void closeWhenSizeCannotBeWritten()
    {
        MainWindowHarness h;
        // Has to exist before the window closes; a folder at the file's path makes opening it for
        // writing fail, regardless of the user's rights.
        QDir(h.programFolder()).mkdir(QStringLiteral("VE_2.ini")); // a folder where the file should be
        TFrmsplit &w = h.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        w.CmdCancel->click();

        QVERIFY(!w.isVisible());
        QCOMPARE(h.dialogs.boxes,
                 QList<MessageBox>{uncaughtBox(QStringLiteral("Unable to write to %1.").arg(h.windowIni()))});
        QCOMPARE(storedAsk().toInt(), 1);
    }

    // An "Ask" value that cannot be written is reported, and the window
    // closes all the same.
    void closeWhenAskCannotBeWritten()
    {
        // Must come before the harness and the window, so that the value written at start-up
        // already goes to the temporary folder.
        ScopedConfigHome home; // the store lives in a temporary folder here
        MainWindowHarness h;
        TFrmsplit &w = h.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString folder = home.path() + QStringLiteral("/Halvorin");
        const QString store = folder + QStringLiteral("/Parvane.conf");
        // Start-up has created the store by writing "Ask"; this also confirms that the path locked
        // below is the one in use.
        QVERIFY(QFile::exists(store));
        // The folder is locked along with the file, because otherwise the settings could still be
        // saved by putting a new file in place of the old one.
        ScopedImmutable locked({store, folder});
        if (!locked.isActive())
            QSKIP("this file system cannot make files immutable");

        w.CmdCancel->click();
        // Immutable files cannot be deleted, so the lock must be gone before the temporary folder
        // is cleaned up.
        locked.release();

        QVERIFY(!w.isVisible());
        // The size file lies outside the locked folder, so it is written as usual; one failed
        // write does not prevent the other.
        QVERIFY(QFile::exists(h.windowIni()));
        QCOMPARE(h.dialogs.boxes, QList<MessageBox>{uncaughtBox(QStringLiteral("Failed to set data for 'Ask'."))});
    }
};

// Makes a main function with a QApplication, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
