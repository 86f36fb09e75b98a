/*
 * Shows the program's messages and file choosers as modal Qt dialogs over one parent widget. Each
 * call blocks until the user answers, and a cancelled chooser gives an empty string. The only
 * state carried between calls is the last name chosen for saving.
 */
#include "platform/QtDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

QtDialogs::QtDialogs(QWidget *parent)
    : m_parent(parent)
{
}

void QtDialogs::show(const MessageBox &box)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.icon) {
    case MessageBox::Icon::None: icon = QMessageBox::NoIcon; break;
    case MessageBox::Icon::Error: icon = QMessageBox::Critical; break;
    case MessageBox::Icon::Information: icon = QMessageBox::Information; break;
    case MessageBox::Icon::Confirm: icon = QMessageBox::Question; break;
    }
    QMessageBox dialog(icon, box.caption, box.text, QMessageBox::Ok, m_parent);
    // Texts carry file names and the system's error texts: shown as they are,
    // never read as markup.
    dialog.setTextFormat(Qt::PlainText);
    dialog.exec();
}

// Turns "MP3|*.mp3|All|*.*" into Qt's "MP3 (*.mp3);;All (*.*)".
static QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Names and patterns are taken in pairs, so a last part without a partner is dropped, and an
    // empty filter yields an empty string.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces: "Audio|*.mp3;*.wav" becomes "Audio (*.mp3 *.wav)".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QString QtDialogs::getOpenFileName(const QString &initialDir, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), initialDir, qtFilter(filter));
}

QString QtDialogs::getSaveFileName(const QString &initialDir)
{
    // After one successful choice, initialDir no longer counts: the dialog starts from the earlier
    // name.
    const QString offered = m_lastSaveName.isEmpty() ? initialDir : m_lastSaveName;
    const QString name = QFileDialog::getSaveFileName(m_parent, QString(), offered, QString(),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    // Cancelling keeps the remembered name for the next call.
    if (!name.isEmpty())
        m_lastSaveName = name;
    return name;
}

QString QtDialogs::browseForFolder(const QString &title)
{
    return QFileDialog::getExistingDirectory(m_parent, title, QString(), QFileDialog::ShowDirsOnly);
}
