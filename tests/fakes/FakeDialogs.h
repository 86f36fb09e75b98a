#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

// Dialogs for tests: records every box in order and answers the file and
// folder dialogs from a script (an empty answer is a cancel). A hook can act
// while a box is "open", as a user would between two clicks.
class FakeDialogs : public Dialogs
{
public:
    void show(const MessageBox &box) override
    {
        boxes.append(box);
        if (onBox)
            onBox(box);
    }

    QString getOpenFileName(const QString &initialDir, const QString &filter) override
    {
        openRequests.append({initialDir, filter});
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }

    QString getSaveFileName() override
    {
        saveOffered.append(m_lastSaveName);
        const QString answer = saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
        if (!answer.isEmpty())
            m_lastSaveName = answer;
        return answer;
    }

    QString browseForFolder(const QString &title) override
    {
        browseTitles.append(title);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }

    // The texts of the boxes shown so far.
    QStringList texts() const
    {
        QStringList list;
        for (const MessageBox &box : boxes)
            list << box.text;
        return list;
    }

    struct OpenRequest
    {
        QString initialDir;
        QString filter;
    };

    QList<MessageBox> boxes;
    std::function<void(const MessageBox &)> onBox;

    QQueue<QString> openAnswers;
    QList<OpenRequest> openRequests;
    QQueue<QString> saveAnswers;
    QStringList saveOffered;
    QQueue<QString> folderAnswers;
    QStringList browseTitles;

private:
    QString m_lastSaveName;
};
