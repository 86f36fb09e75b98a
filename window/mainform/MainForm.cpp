// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/mainform/MainForm.h"

#include "window/formkit/FormBuilder.h"
#include "window/formkit/Pictures.h"
#include "base/AppError.h"
#include "base/Text.h"
#include "window/platform/Dialogs.h"
#include "window/platform/ErrorGuard.h"
#include "window/platform/ReleasingDialogs.h"
#include "player/MediaPlayer.h"
#include "piece/SegmentFiles.h"
#include "settings/AskStore.h"
#include "settings/History.h"
#include "settings/IntConvert.h"
#include "settings/Paths.h"
#include "settings/WindowSize.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include <climits>

namespace {
const QString kSizeSection = QStringLiteral("frmsplit");
const QString kSourceFilter = QStringLiteral("MP3|*.mp3");
} // namespace

TFrmsplit::TFrmsplit(FormServices services, QWidget *parent)
    : QWidget(parent),
      m_releasingDialogs(std::make_unique<ReleasingDialogs>(*services.dialogs)),
      m_shell(services.shell),
      m_sourcePlayer(std::move(services.sourcePlayer)),
      m_previewPlayer(std::move(services.previewPlayer)),
      m_programDir(std::move(services.programDir)),
      m_configDir(std::move(services.configDir))
{
    Q_ASSERT(services.dialogs && m_shell && m_sourcePlayer && m_previewPlayer);
    setObjectName(QStringLiteral("Frmsplit"));
    setWindowTitle(kAppTitle);
    setWindowIcon(Pictures::windowIcon());
    resize(502, 609);

    MediaPlayer1 = m_sourcePlayer.get();
    MediaPlayer2 = m_previewPlayer.get();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(50);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);

    buildControls();
    setAcceptDrops(true);
}

TFrmsplit::~TFrmsplit()
{
    // Stop the timers before the players go, so no tick reaches a closed player.
    Timer2->stop();
    Timer3->stop();
    m_previewPlayer->close();
    m_sourcePlayer->close();
}

Dialogs &TFrmsplit::dialogs()
{
    return *m_releasingDialogs;
}

void TFrmsplit::runCommand(const std::function<void()> &command)
{
    runGuarded(*m_releasingDialogs, command);
}

// --- Shared routines -------------------------------------------------------

bool TFrmsplit::RequireSource()
{
    if (m_state.SourceChosen)
        return false;
    m_releasingDialogs->plain(QStringLiteral(
        "You need to select an MP3 first before clicking anything else. Use the \"Select\" button at the very "
        "top to choose a file, then use the other buttons to play, fast forward, choose start and end points, "
        "etc. "));
    return true;
}

qint64 TFrmsplit::ProbeFileSize(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    // A folder's directory entry carries no size.
    return info.isDir() ? 0 : info.size();
}

void TFrmsplit::EnableListeningControls()
{
    for (QPushButton *button : {CmdPlay, CmdPause, CmdRewind, CmdForward, CmdStop, CmdStart, CmdEnd})
        button->setEnabled(true);
}

void TFrmsplit::ToggleNewFilePanel()
{
    const bool show = !CmdSPlay->isEnabled();
    for (QPushButton *button : {CmdSPlay, CmdOmp3, CmdPmp3})
        button->setEnabled(show);
    for (QLabel *label : {Label5, Label6, LblNewByte, LblName, LblPath, Label7})
        label->setVisible(show);
}

void TFrmsplit::ClosePreview()
{
    try {
        if (MediaPlayer2->mode() == MediaPlayer::Playing)
            MediaPlayer2->stop();
        MediaPlayer2->close();
        m_state.PreviewClosed = true;
    } catch (const AppError &) {
        m_releasingDialogs->error(QStringLiteral("An error occurred trying to close the media player. Please close and "
                                        "reopen the software to continue."));
    }
    Timer3->stop();
}

void TFrmsplit::ClosePreviewIfOpen()
{
    if (!m_state.PreviewClosed)
        ClosePreview();
}

void TFrmsplit::StopListening()
{
    ClosePreviewIfOpen();
    Timer2->stop();
    try {
        if (MediaPlayer1->mode() == MediaPlayer::Playing)
            MediaPlayer1->stop();
    } catch (const AppError &) {
        // One more attempt; if that fails too, the error reaches the guard.
        if (MediaPlayer1->mode() == MediaPlayer::Playing)
            MediaPlayer1->stop();
        m_releasingDialogs->error(QStringLiteral("An error occurred trying to stop playing the file. The file may be "
                                        "corrupt. Please verify that your files are valid audio files."));
    }
}

// --- Start-up --------------------------------------------------------------

void TFrmsplit::FormCreate()
{
    for (QLabel *label : {LblCurrent, LblEnd, LblRealByte, LblRealTime})
        label->clear();

    RadListen->setChecked(true); // runs the switch to listening
    m_state.PreviewClosed = true;

    // A stored side is held to what this screen can show.
    m_windowIniPath = windowIniPath(m_programDir, m_configDir);
    const QSize available = screen() ? screen()->availableGeometry().size() : QSize(INT_MAX, INT_MAX);
    const qint32 width = ReadWindowWidth(kSizeSection, m_windowIniPath);
    if (width != 0)
        resize(usableWindowSide(width, kMinimumWindowSize.width(), available.width()), height());
    const qint32 height = ReadWindowHeight(kSizeSection, m_windowIniPath);
    if (height != 0)
        resize(this->width(), usableWindowSide(height, kMinimumWindowSize.height(), available.height()));

    // A stored choice that cannot be read is reported, and start-up goes on
    // as if none were stored: the window must start complete.
    bool ask = true;
    try {
        ask = AskStore::readAtStartup();
    } catch (const AppError &e) {
        m_releasingDialogs->uncaught(e.text());
    }
    (ask ? RadAsk : RadDefault)->setChecked(true);

    m_state.SourceChosen = false;
    m_historyIniPath = historyIniPath(m_configDir);
    // Likewise a history file that cannot be created: reported, and the
    // remaining steps still run.
    try {
        QDir().mkpath(m_configDir);
        createHistoryFileIfMissing(m_historyIniPath);
    } catch (const AppError &e) {
        m_releasingDialogs->uncaught(e.text());
    }

    CmdSupport->show();
    Lblliteral->hide();
    Image2->setPixmap(Image1->pixmap());
    Image4->setPixmap(Image1->pixmap());
}

void TFrmsplit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred || isMaximized())
        return;
    m_centred = true;
    FormBuilder::centreOnScreen(*this);
}

// --- Choosing the source ---------------------------------------------------

void TFrmsplit::prepareSelection()
{
    ClosePreviewIfOpen();
    Image3->hide();
    if (CmdPmp3->isEnabled())
        ToggleNewFilePanel();
}

void TFrmsplit::CmdselectClick()
{
    prepareSelection();
    const QString lastDir = readLastDir(m_historyIniPath);
    const QString chosen = m_releasingDialogs->getOpenFileName(lastDir, kSourceFilter);
    if (chosen.isEmpty())
        return;
    loadSource(chosen);
}

void TFrmsplit::OpenGivenFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (paths.size() > 1) {
        m_releasingDialogs->plain(QStringLiteral("MP3 Parvane opens one MP3 file at a time. Please give it just one file."));
        return;
    }
    // A name that is not UTF-8 exists, but Qt's file classes, the labels and
    // the history cannot carry its bytes: say so, rather than that the file
    // cannot be read.
    const QString &given = paths.first();
    if (holdsNameBytes(given)) {
        m_releasingDialogs->error(
            QStringLiteral("The name %1 cannot be used in the window, because it is not UTF-8 text. Rename the "
                           "file, or cut it with the command line (mp3parvane --help).")
                .arg(readableName(given)));
        return;
    }
    prepareSelection();
    // A name relative to the folder the program was started in becomes a
    // full path, as the open dialog gives one.
    loadSource(given.isEmpty() ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath()));
}

namespace {

// The local files a drag carries; none when it carries anything else.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void TFrmsplit::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFrmsplit::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The file manager waits until the drop returns: the selection, and any
    // box it shows, runs once it has.
    QTimer::singleShot(0, this, [this, paths] { runCommand([this, &paths] { OpenGivenFiles(paths); }); });
}

void TFrmsplit::loadSource(const QString &chosen)
{
    m_state.SourcePath = chosen;
    LblFile->setText(m_state.SourcePath);
    Lblliteral->show();

    m_state.SourceSize = ProbeFileSize(m_state.SourcePath);
    if (m_state.SourceSize == -1) {
        m_releasingDialogs->error(QStringLiteral("A severe error has occurred, the file could not be read "));
        return;
    }
    Lblsize->setText(QString::number(m_state.SourceSize));
    Lblsizecaption->show();

    // Byte offsets are 32-bit: a larger file stops here with the conversion
    // error, before anything else changes.
    m_byteBarsFile.clear();
    ScrollStart->setMaximum(strToInt(Lblsize->text()));
    ScrollEnd->setMaximum(strToInt(Lblsize->text()));
    m_byteBarsFile = m_state.SourcePath;

    LblByteStart->setText(QStringLiteral("0"));
    LblByteEnd->setText(Lblsize->text());
    LblRealTime->setText(QStringLiteral("Based on settings above, the new split size will be:"));
    LblRealByte->setText(Lblsize->text());

    Image1->hide();
    Image2->show();
    Image4->show();

    writeLastDir(folderPart(m_state.SourcePath), m_historyIniPath);
    EnableListeningControls();

    try {
        if (MediaPlayer1->mode() == MediaPlayer::Playing)
            MediaPlayer1->stop();
        if (MediaPlayer1->mode() == MediaPlayer::Open)
            MediaPlayer1->close();
        MediaPlayer1->setFileName(m_state.SourcePath);
        MediaPlayer1->open();
    } catch (const AppError &) {
        m_releasingDialogs->error(QStringLiteral(
            "An error occurred trying to open the audio file. The file appears to be corrupt. Please verify that "
            "your file has the correct file extension and matches that audio format."));
        return;
    }

    LblCurrent->setText(QString::number(MediaPlayer1->position()));
    const qint32 length = MediaPlayer1->length();
    LblEnd->setText(QString::number(length));
    ScrollBar1->setMaximum(length);

    m_state.SourceChosen = true;
    LblPosS->clear();
    LblPosE->clear();
}

// --- The mode switch -------------------------------------------------------

void TFrmsplit::RadByteClick()
{
    StopListening();
    PanByte->show();
    PanListen->hide();
}

void TFrmsplit::RadListenClick()
{
    ClosePreview();
    PanByte->hide();
    PanListen->show();
}

// --- Closing ---------------------------------------------------------------

void TFrmsplit::CmdcancelClick()
{
    close();
}

bool TFrmsplit::FormCloseQuery()
{
    // Each store is written on its own; a store that cannot be written is
    // reported, and the window closes all the same: the user must always be
    // able to quit.
    try {
        SaveWindowSize(size(), kSizeSection, m_windowIniPath);
    } catch (const AppError &e) {
        m_releasingDialogs->uncaught(e.text());
    }
    try {
        AskStore::writeAtClose(RadAsk->isChecked());
    } catch (const AppError &e) {
        m_releasingDialogs->uncaught(e.text());
    }
    return true;
}

void TFrmsplit::closeEvent(QCloseEvent *event)
{
    bool allowed = true;
    runCommand([&] { allowed = FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}
