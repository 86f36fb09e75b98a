// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/mainform/MainState.h"
#include "window/mainform/StepField.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

class Dialogs;
class ReleasingDialogs;
class MediaPlayer;
class Shell;
class TextPrinter;

// What the main window needs from outside: the platform's dialogs and shell,
// its two players, and the folders its settings files live in.
struct FormServices
{
    Dialogs *dialogs = nullptr;
    Shell *shell = nullptr;
    TextPrinter *printer = nullptr;              // for the song list window
    std::unique_ptr<MediaPlayer> sourcePlayer;   // becomes MediaPlayer1
    std::unique_ptr<MediaPlayer> previewPlayer;  // becomes MediaPlayer2
    QString programDir;                          // holds VE_2.ini
    QString configDir;                           // holds zo3rez.ini
};

// The main window's form: the controls built from the layout table, the
// state record, the two players and the timers, the shared routines every
// panel uses, and the window's own commands (choosing the source, the mode
// switch, closing). It knows no panel: the panels of each subsystem stand on
// it through its public controls and routines, and app/ connects every
// control to its handler. Nothing is connected until then, so a form on its
// own is inert; FormCreate is run by whoever assembles it, after the wiring.
class TFrmsplit : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmsplit(FormServices services, QWidget *parent = nullptr);
    ~TFrmsplit() override;

    MainState &state() { return m_state; }
    Dialogs &dialogs();
    Shell &shell() { return *m_shell; }
    const QString &WindowIniPath() const { return m_windowIniPath; }
    const QString &HistoryIniPath() const { return m_historyIniPath; }
    // The program's folder, where the pages that come with it lie.
    const QString &programDir() const { return m_programDir; }
    // Runs a command inside the error guard: an error it does not catch is
    // reported to the user and the program goes on.
    void runCommand(const std::function<void()> &command);

    // Shared routines.

    // True (after telling the user to choose a file) when no source has been
    // chosen yet; the calling command then ends.
    bool RequireSource();
    // The size of the file at path from its directory entry, -1 when there is
    // none. Hidden and read-only files count; a folder has no size here.
    static qint64 ProbeFileSize(const QString &path);
    // Enables the listening panel's transport and marking buttons.
    void EnableListeningControls();
    // Shows the new-file area and enables its buttons, or hides and disables
    // them, whichever it is not now.
    void ToggleNewFilePanel();
    // Stops and closes the preview player and stops the blinking.
    void ClosePreview();
    // The preview guard of the commands that work on the source: closes the
    // preview when it is open, so the two players never sound together.
    void ClosePreviewIfOpen();
    // The "Stop" command: closes an open preview, stops the position timer
    // and the source player.
    void StopListening();
    // The file whose size the byte bars were last set to; a selection that
    // stopped before them leaves the earlier file's range (or none) there.
    const QString &byteBarsFile() const { return m_byteBarsFile; }

    // Commands of this window.
    void FormCreate();
    void CmdselectClick();
    // Takes files handed to the program (its command line, a drop on the
    // window) as the source, as "Select" takes the file chosen in its
    // dialog, with the same messages. One file at a time: more than one is
    // refused with a message and changes nothing, as is a name that is not
    // UTF-8 (given as fromNameBytes keeps it).
    void OpenGivenFiles(const QStringList &paths);
    void RadByteClick();
    void RadListenClick();
    void CmdcancelClick();
    // The close check; true allows the close (always, in the end).
    bool FormCloseQuery();

    // Controls. Names are those used throughout the program (and the
    // objectName of each).
    QLabel *Lblinfo = nullptr;
    QPushButton *Cmdselect = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *Lblliteral = nullptr;
    QLabel *LblFile = nullptr;
    QLabel *Lblsizecaption = nullptr;
    QLabel *Lblsize = nullptr;
    QFrame *Panel3 = nullptr;
    QRadioButton *RadListen = nullptr;
    QRadioButton *RadByte = nullptr;
    QFrame *Panel1 = nullptr;

    QFrame *PanListen = nullptr;
    QLabel *Image2 = nullptr;
    StepField *SpinEdit1 = nullptr;
    QPushButton *CmdRewind = nullptr;
    QPushButton *CmdForward = nullptr;
    StepField *SpinEdit2 = nullptr;
    QPushButton *CmdStop = nullptr;
    QPushButton *CmdPause = nullptr;
    QPushButton *CmdPlay = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    QLabel *LblCurrent = nullptr;
    QLabel *LblEnd = nullptr;
    QPushButton *CmdStart = nullptr;
    QPushButton *CmdEnd = nullptr;
    QLabel *Lblstarting = nullptr;
    QLabel *LblPosS = nullptr;
    QLabel *Lblending = nullptr;
    QLabel *LblPosE = nullptr;

    QFrame *PanByte = nullptr;
    QLabel *Image4 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *LblByteStart = nullptr;
    QScrollBar *ScrollStart = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LblByteEnd = nullptr;
    QScrollBar *ScrollEnd = nullptr;
    QLabel *LblRealTime = nullptr;
    QLabel *LblRealByte = nullptr;
    QPushButton *BitBtn1 = nullptr;

    QLabel *Label5 = nullptr;
    QLabel *LblNewByte = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *LblName = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *LblPath = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *RadDefault = nullptr;
    QRadioButton *RadAsk = nullptr;
    QLabel *Image3 = nullptr;
    QPushButton *CmdPmp3 = nullptr;
    QPushButton *CmdOmp3 = nullptr;
    QPushButton *CmdSPlay = nullptr;

    QPushButton *Button3 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *CmdSupport = nullptr;
    QPushButton *CmdAbout = nullptr;
    QPushButton *CmdCancel = nullptr;

    // The players: the source and the preview of the newest segment.
    MediaPlayer *MediaPlayer1 = nullptr;
    MediaPlayer *MediaPlayer2 = nullptr;
    // The position timer (50 ms) and the blink timer (1000 ms), off at start.
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    // The source selection around its open dialog: what comes before it,
    // and everything after it, for the file chosen.
    void prepareSelection();
    void loadSource(const QString &chosen);

    MainState m_state;
    // Every box and dialog of the window goes through this wrapper of the
    // services' dialogs: it first lets go of a bar or field the mouse holds.
    std::unique_ptr<ReleasingDialogs> m_releasingDialogs;
    Shell *m_shell;
    std::unique_ptr<MediaPlayer> m_sourcePlayer;
    std::unique_ptr<MediaPlayer> m_previewPlayer;
    QString m_programDir;
    QString m_configDir;
    QString m_windowIniPath;
    QString m_historyIniPath;
    bool m_centred = false;
    QString m_byteBarsFile;
};
