// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class Dialogs;
class Shell;
class TextPrinter;

// What the song list window needs from the desktop.
struct SongListServices
{
    Dialogs *dialogs = nullptr; // boxes and the folder browser
    Shell *shell = nullptr;     // opens the text file
    TextPrinter *printer = nullptr;
};

// The song list window: choose a folder, say how its names are filtered and
// grouped, then print the list or write it to "Tempfile.txt" in the folder
// and open that. Made once and shown modally again and again, so what the
// user set survives closing it; nothing of it is stored on disk. Its
// controls are connected to its commands here, each inside the error guard.
class TFrmPrint : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPrint(SongListServices services, QWidget *parent = nullptr);
    ~TFrmPrint() override;

    // Commands.
    void FormCreate();
    // "Choose a folder": tidies both fields, falls back to "do not use" for
    // an empty one, and asks for the folder.
    void BitBtn2Click();
    // The info buttons of the separator and extension groups.
    void BitBtn3Click();
    void BitBtn5Click();
    // "Return".
    void BitBtn1Click();
    // "Print List": writes the list to the chosen destination, then selects
    // the printer again, whatever happened.
    void CmdPrintClick();
    // "Open Text": the list as a text file, opened at once.
    void CmdOpenClick();

    // The folder to list, as the browser gave it; empty when none is chosen.
    QString ChosenFolder;
    // The last text file written.
    QString ListTextPath;

    // Controls, named as everywhere in the program (and by objectName).
    QLabel *Label1 = nullptr;
    QLabel *LblFolder = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *EdSep = nullptr;
    QRadioButton *RadUseSep = nullptr;
    QRadioButton *RadNoSep = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *EdExt = nullptr;
    QRadioButton *RadUseExt = nullptr;
    QRadioButton *RadNoExt = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *CmdOpen = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *BitBtn1 = nullptr;
    // The sorted names of the last list; never shown.
    QListWidget *ListFiles = nullptr;
    // The destination; never shown, switched only by the commands.
    QGroupBox *GroupBox3 = nullptr;
    QRadioButton *RadPrinter = nullptr;
    QRadioButton *RadText = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void runCommand(const std::function<void()> &command);
    void writeList();

    Dialogs *m_dialogs;
    Shell *m_shell;
    TextPrinter *m_printer;
};
