// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

// Dialogs for tests: records every box in order and answers the file and
// folder dialogs from a script (an empty answer is a cancel).
class FakeDialogs : public Dialogs
{
public:
    void show(const MessageBox &box) override
    {
        boxes.append(box);
        if (whileShowing)
            whileShowing(box);
    }

    QString getOpenFileName(const QString &initialDir, const QString &filter) override
    {
        openRequests.append({initialDir, filter});
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }

    QString getSaveFileName(const QString &initialDir) override
    {
        saveRequests.append(initialDir);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }

    QString browseForFolder(const QString &) override
    {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }

    struct OpenRequest
    {
        QString initialDir;
        QString filter;
    };

    QList<MessageBox> boxes;
    // Runs while a box is showing, before it is closed: a test can show a
    // real modal window here, or act as the user would meanwhile.
    std::function<void(const MessageBox &)> whileShowing;

    QQueue<QString> openAnswers;
    QList<OpenRequest> openRequests;
    QQueue<QString> saveAnswers;
    QStringList saveRequests; // the folder each save dialog was asked to open in
    QQueue<QString> folderAnswers;
};
