// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/ReleasingDialogs.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

void releaseHeldControls()
{
    QList<QPointer<QWidget>> controls;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            controls.append(widget);
    }
    // A control that holds no press ignores a release; one that does stops
    // its repeat timer. The event goes to the control directly, so a modal
    // window that is already open does not keep it away. Its signals are
    // held meanwhile: the release belongs to the box about to open, and a
    // bar let go (its thumb released, a last move of it) must not start a
    // command of its own inside that box.
    for (const QPointer<QWidget> &control : controls) {
        if (!control)
            continue;
        const QSignalBlocker blocker(control.data());
        const QPointF inside(control->width() / 2.0, control->height() / 2.0);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, control->mapToGlobal(inside), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &release);
    }
}

void ReleasingDialogs::show(const MessageBox &box)
{
    releaseHeldControls();
    m_inner.show(box);
}

QString ReleasingDialogs::getOpenFileName(const QString &initialDir, const QString &filter)
{
    releaseHeldControls();
    return m_inner.getOpenFileName(initialDir, filter);
}

QString ReleasingDialogs::getSaveFileName(const QString &initialDir)
{
    releaseHeldControls();
    return m_inner.getSaveFileName(initialDir);
}

QString ReleasingDialogs::browseForFolder(const QString &title)
{
    releaseHeldControls();
    return m_inner.browseForFolder(title);
}
