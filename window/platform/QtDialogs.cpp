// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/QtDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace {

// The text of a box, wrapped at blanks where it can and anywhere else where
// it must: a name without blanks (a file name of 255 bytes) then shows
// whole, over several lines, instead of running off the box's right edge.
// QMessageBox's own label wraps at blanks only.
class WrappedText : public QWidget
{
public:
    WrappedText(const QString &text, QWidget *parent)
        : QWidget(parent), m_text(text)
    {
        m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The longest line the text takes before it wraps.
    void setLineLimit(int width) { m_lineLimit = width; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(layOut(width, nullptr))); }
    // One line as long as the text, up to the line limit.
    QSize sizeHint() const override
    {
        const int width = qMin(naturalWidth(), m_lineLimit);
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    int naturalWidth() const { return int(std::ceil(QFontMetricsF(font()).size(0, m_text).width())); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        layOut(width(), &painter);
    }

private:

    // Lays the text out in lines of the width, centred in the height the
    // widget has (as the box's label is); draws it when given a painter.
    // Returns the height of the lines.
    qreal layOut(int width, QPainter *painter) const
    {
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, qMax<qreal>(0, (height() - y) / 2)));
        return y;
    }

    QString m_text;
    int m_lineLimit = 400;
};

// The width QMessageBox gives a box whose text runs long: half the screen,
// at most 500 pixels.
int readableBoxWidth(const QWidget &box)
{
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    return screen ? qMin(500, screen->availableGeometry().width() / 2) : 500;
}

} // namespace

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
    // The text is shown by a widget that wraps long names too; the box's own
    // label keeps it, out of sight.
    if (auto *label = dialog.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); label && dialog.layout()) {
        auto *text = new WrappedText(box.text, &dialog);
        text->setFont(label->font());
        // Lines as long as the box's label would take them: the box keeps the
        // width it has always had, a long text wrapping at the same width.
        label->setWordWrap(false);
        dialog.layout()->activate();
        const int around = dialog.layout()->totalMinimumSize().width() - label->minimumSizeHint().width();
        text->setLineLimit(qMax(readableBoxWidth(dialog) - around, 100));
        if (QLayoutItem *old = dialog.layout()->replaceWidget(label, text)) {
            delete old;
            label->hide();
            label->setObjectName(QStringLiteral("qt_msgbox_plain_label"));
            text->setObjectName(QStringLiteral("qt_msgbox_label"));
        } else {
            delete text;
        }
    }
    dialog.exec();
}

// Turns "MP3|*.mp3|All|*.*" into Qt's "MP3 (*.mp3);;All (*.*)".
static QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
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
    const QString offered = m_lastSaveName.isEmpty() ? initialDir : m_lastSaveName;
    const QString name = QFileDialog::getSaveFileName(m_parent, QString(), offered, QString(),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        m_lastSaveName = name;
    return name;
}

QString QtDialogs::browseForFolder(const QString &title)
{
    return QFileDialog::getExistingDirectory(m_parent, title, QString(), QFileDialog::ShowDirsOnly);
}
