// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/info/InfoPanel.h"

#include "window/mainform/MainForm.h"
#include "window/info/Addresses.h"
#include "settings/InfoPages.h"
#include "window/info/AboutWindow.h"
#include "window/platform/Dialogs.h"
#include "window/platform/Shell.h"

#include <QUrl>

namespace {

// Runs the information commands by asking the form's shell to open a page or an address, and tells
// the user through the form's dialogs when the shell returns false. The page failure text stops in
// mid-sentence, so each caller must append the place to look.
const QString kPageFailure = QStringLiteral(
    "The help file could not be opened because your browser would not open. You can view this help file by "
    "opening your browser manually, and pointing it to ");

} // namespace

// Only a reference is kept, so the form must outlive the panel.
InfoPanel::InfoPanel(TFrmsplit &form)
    : m_form(form)
{
}

QString InfoPanel::supportMailUrl()
{
    // The encoding turns each space of the subject into %20 and yields plain ASCII, so fromLatin1
    // loses nothing.
    return QStringLiteral("mailto:") + SupportMailAddress + QStringLiteral("?Subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Trial User - MP3 Parvane")));
}

void InfoPanel::Button2Click()
{
    if (!m_form.shell().openFile(InfoPages::path(m_form.programDir(), InfoPages::Help)))
        m_form.dialogs().information(kPageFailure + QStringLiteral("help.htm in the installed directory."));
}

void InfoPanel::Button3Click()
{
    // On failure the user is sent to the home page, not to the local file as for Help.
    if (!m_form.shell().openFile(InfoPages::path(m_form.programDir(), InfoPages::Download)))
        m_form.dialogs().information(kPageFailure + HomePageAddress + QLatin1Char('.'));
}

void InfoPanel::CmdSupportClick()
{
    if (!m_form.shell().openUrl(supportMailUrl()))
        m_form.dialogs().plain(QStringLiteral("You cannot view this file because you do not have a default email "
                                              "software setup. Please send your questions to support at ")
                               + SupportMailAddress);
    // Shown whether or not the mail program opened, so after a failure the user sees two boxes in
    // turn.
    m_form.dialogs().plain(QStringLiteral(
        "Please send your detailed question and we will gladly assist you. Please be sure to include detailed "
        "information so we can better understand and answer your question."));
}

void InfoPanel::CmdaboutClick()
{
    // A fresh window for every showing, gone once it closes.
    TFrmabout2 about(&m_form);
    // Blocks in its own event loop until the window closes; only then is the local object
    // destroyed.
    about.exec();
}
