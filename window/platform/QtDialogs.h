// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Dialogs.h"

#include <QPointer>
#include <QWidget>

// The dialogs on the desktop: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs
{
public:
    // Boxes and dialogs are modal to parent (may be null).
    explicit QtDialogs(QWidget *parent = nullptr);

    void setParent(QWidget *parent) { m_parent = parent; }

    void show(const MessageBox &box) override;
    QString getOpenFileName(const QString &initialDir, const QString &filter) override;
    QString getSaveFileName(const QString &initialDir) override;
    QString browseForFolder(const QString &title) override;

private:
    QPointer<QWidget> m_parent;
    QString m_lastSaveName;
};
