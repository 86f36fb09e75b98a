// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/songlist/SongListWindow.h"

#include "base/Text.h"
#include "window/formkit/FormBuilder.h"
#include "window/formkit/Pictures.h"
#include "window/platform/Dialogs.h"
#include "window/platform/ErrorGuard.h"
#include "window/platform/Shell.h"
#include "window/platform/TextPrinter.h"
#include "songlist/ListTextFile.h"
#include "songlist/SongList.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Runs the song list window: the constructor builds the controls, connects the buttons and then
// sets the starting choices. The folder picked in BitBtn2Click stays in ChosenFolder, which
// CmdPrintClick requires before it lets writeList run. The hidden pair RadPrinter and RadText
// carries the destination between commands: CmdOpenClick selects text and goes through
// CmdPrintClick, which puts the printer back on the way out. writeList then reads the radio
// buttons and fields, has the folder listed, and sends the lines to a print job or a text file.
const QString kNoFolder = QStringLiteral(
    "You must first choose a folder of files.  Click the \"Choose a Folder\" button to select a folder, it will "
    "then display your folder at the top.");
const QString kSeparatorInfo = QStringLiteral(
    "Use this option to separate your artists and song names neatly for printing or opening as a text file. For "
    "example, most people would name a song file like this: \"Tallowmere - Kentucky Rain.mp3\"  In that example "
    "your separator is the hyphen, separating the song and the artist name. You do not have to use the separator "
    "option, but it will give you a nice alternative for printing your song list in a formatted fashion.");
const QString kExtensionInfo = QStringLiteral(
    "Use this option to choose an entire folder of files, or choose just the files with the extension you enter "
    "in the box. It will default to MP3, but you can actually use this to print or display a list of any file "
    "types. You can also ignore this option and display or print all files.");

} // namespace

TFrmPrint::TFrmPrint(SongListServices services, QWidget *parent)
    : QDialog(parent),
      m_dialogs(services.dialogs),
      m_shell(services.shell),
      m_printer(services.printer)
{
    Q_ASSERT(m_dialogs && m_shell && m_printer);
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("Create or Print List"));
    setWindowIcon(Pictures::windowIcon());
    // 537 by 277, the window's own size as the main window's 502 by 609 is:
    // the window manager's frame lies outside it.
    setFixedSize(537, 277);
    buildControls();
    connectControls();
    // Must follow buildControls, since the control pointers are null until then. Selecting radio
    // buttons in code emits no clicked signal, so the connections already made start no command.
    runCommand([this] { FormCreate(); });
}

TFrmPrint::~TFrmPrint() = default;

void TFrmPrint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, wherever the main window stands.
    FormBuilder::centreOnScreen(*this);
}

void TFrmPrint::runCommand(const std::function<void()> &command)
{
    runGuarded(*m_dialogs, command);
}

void TFrmPrint::connectControls()
{
    // Wraps a member function so that a click runs it inside the error guard; a new button should
    // be connected through this too.
    const auto command = [this](void (TFrmPrint::*handler)()) { return guardedHandler(*m_dialogs, *this, handler); };
    connect(BitBtn2, &QPushButton::clicked, this, command(&TFrmPrint::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, command(&TFrmPrint::BitBtn3Click));
    connect(BitBtn5, &QPushButton::clicked, this, command(&TFrmPrint::BitBtn5Click));
    connect(BitBtn1, &QPushButton::clicked, this, command(&TFrmPrint::BitBtn1Click));
    connect(CmdPrint, &QPushButton::clicked, this, command(&TFrmPrint::CmdPrintClick));
    connect(CmdOpen, &QPushButton::clicked, this, command(&TFrmPrint::CmdOpenClick));
}

// Called from the constructor and not from showEvent, so showing the window again keeps the user's
// choices.
void TFrmPrint::FormCreate()
{
    EdSep->setText(QStringLiteral("-"));
    EdExt->setText(QStringLiteral("MP3"));
    RadPrinter->setChecked(true);
    RadUseSep->setChecked(true);
    RadUseExt->setChecked(true);
}

void TFrmPrint::BitBtn2Click()
{
    EdExt->setText(trimBlanks(EdExt->text()));
    EdSep->setText(trimBlanks(EdSep->text()));
    // Fields are trimmed first, so one holding only blanks counts as empty. Checking the "do not
    // use" button also unchecks its partner, because radio buttons sharing a parent exclude each
    // other.
    if (RadUseExt->isChecked() && EdExt->text().isEmpty())
        RadNoExt->setChecked(true);
    if (RadUseSep->isChecked() && EdSep->text().isEmpty())
        RadNoSep->setChecked(true);
    // The result replaces the earlier folder even when it is empty, and printing is then refused
    // until a folder is chosen.
    ChosenFolder = m_dialogs->browseForFolder(QStringLiteral("Choose a Folder"));
    LblFolder->setText(QStringLiteral("Folder Chosen: ") + ChosenFolder);
}

void TFrmPrint::BitBtn3Click()
{
    // Serves purely as an information box; the answer is ignored.
    m_dialogs->confirm(kSeparatorInfo);
}

void TFrmPrint::BitBtn5Click()
{
    m_dialogs->confirm(kExtensionInfo);
}

void TFrmPrint::BitBtn1Click()
{
    accept();
}

void TFrmPrint::CmdOpenClick()
{
    // Has to come before the call, because writeList takes the destination from this button.
    // CmdPrintClick's scope guard undoes it, even when no folder is chosen.
    RadText->setChecked(true);
    CmdPrintClick();
}

void TFrmPrint::CmdPrintClick()
{
    // Whatever happens, the next "Print List" prints.
    const auto printNext = qScopeGuard([this] { RadPrinter->setChecked(true); });
    if (ChosenFolder.isEmpty()) {
        m_dialogs->plain(kNoFolder);
        return;
    }
    writeList();
}

// Expects a non-empty ChosenFolder, which CmdPrintClick has checked. The destination is read once
// at the top, so opening, writing and finishing all follow the same branch.
void TFrmPrint::writeList()
{
    const bool toText = RadText->isChecked();

    // The output is opened before the folder is searched, so a new
    // Tempfile.txt lists itself when its name matches.
    std::optional<ListTextFile> file;
    if (toText) {
        ListTextPath = SongList::textFilePath(ChosenFolder);
        file.emplace(ListTextPath);
    } else {
        m_printer->begin();
    }
    // A job begun and not ended prints nothing.
    auto dropJob = qScopeGuard([this] { m_printer->abort(); });
    // No print job was begun for a text file, so there is none to abort.
    if (toText)
        dropJob.dismiss();

    // The window is reused, and addItems appends, so the previous names must go first.
    ListFiles->clear();
    SongList::Options options;
    // An unset option means the choice is off, whatever text is still in the field. With "MP3" in
    // the box and RadNoExt checked, nullopt is passed, not "MP3".
    options.extension = RadUseExt->isChecked() ? std::optional<QString>(EdExt->text()) : std::nullopt;
    options.separator = RadUseSep->isChecked() ? std::optional<QString>(EdSep->text()) : std::nullopt;
    const SongList::Listing listing = SongList::listFolder(ChosenFolder, options);
    QStringList shown;
    // Names are file name bytes and need decodeName, whereas the lines are decoded as UTF-8 for
    // the printer and written to the file as bytes.
    shown.reserve(listing.names.size());
    for (const QByteArray &name : listing.names)
        shown.append(QFile::decodeName(name));
    ListFiles->addItems(shown);

    if (!toText) {
        for (const QByteArray &line : listing.lines)
            m_printer->writeLine(QString::fromUtf8(line));
        // Dismissed only after the last line, so an exception while writing still aborts the job,
        // while a finished job is not aborted after end.
        dropJob.dismiss();
        m_printer->end();
        return;
    }
    for (const QByteArray &line : listing.lines)
        file->writeLine(line);
    // Closed before the path goes to the shell, so the program that opens it does not meet a file
    // still being written.
    file->close();
    if (!m_shell->openFile(ListTextPath))
        m_dialogs->plain(QStringLiteral("The text file has been created under the name ") + ListTextPath
                         + QStringLiteral(" but could not open ")
                         + QStringLiteral("automatically. You will have to open this file manually through your "
                                          "file manager."));
}
