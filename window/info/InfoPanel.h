// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TFrmsplit;

// The four information commands in the bottom rows of the main window:
// "Help" (Button2), "More Software" (Button3), "Support" (CmdSupport) and
// "About" (CmdAbout). None of them reads or changes the window's state.
//
// Uses from the form: its shell, its dialogs and the program's folder (where
// help.html and download.html lie); the form is the about window's owner.
class InfoPanel
{
public:
    explicit InfoPanel(TFrmsplit &form);

    // "Help": opens help.html from the program's folder in the browser.
    void Button2Click();
    // "More Software": opens download.html from the program's folder.
    void Button3Click();
    // "Support": starts a new mail to the support mailbox, then asks the
    // user for a detailed question.
    void CmdSupportClick();
    // "About": shows a fresh about window modally.
    void CmdaboutClick();

    // The mailto: address "Support" opens: the support mailbox with the
    // subject "Trial User - MP3 Parvane", percent-encoded so that the mail
    // program sees it as written.
    static QString supportMailUrl();

private:
    TFrmsplit &m_form;
};
