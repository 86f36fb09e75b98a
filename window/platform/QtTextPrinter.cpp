// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/QtTextPrinter.h"

#include "base/AppError.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

// Buffers a job's lines in memory and paints them in one pass at the end. Starting a job fixes the
// printer name and empties the buffer; ending it takes the lines out, wraps each to the page width
// and draws the rows down successive pages.
void QtTextPrinter::begin()
{
    m_printerName = QPrinterInfo::defaultPrinterName();
    if (m_printerName.isEmpty())
        throw AppError(QStringLiteral("There is no default printer. Set up a printer and make it the default in "
                                      "your desktop's printer settings, then print again"));
    m_lines.clear();
    m_active = true;
}

void QtTextPrinter::writeLine(const QString &line)
{
    m_lines.append(line);
}

void QtTextPrinter::abort()
{
    m_lines.clear();
    m_active = false;
}

void QtTextPrinter::end()
{
    if (!m_active)
        return;
    // Closed and emptied before anything below can throw, so a failed job keeps no lines and a
    // second call prints nothing.
    m_active = false;
    const QStringList lines = std::exchange(m_lines, {});

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_printerName);
    printer.setDocName(QStringLiteral("Song list"));
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer))
        throw AppError(QStringLiteral("The printer \"%1\" could not start the print job").arg(m_printerName));

    QFont font(QStringLiteral("Arial"), 10);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    // The painter's origin is the top left of the printable area.
    const qreal width = printer.width();
    const qreal height = printer.height();
    // Measured for the printer, whose resolution differs from the screen's.
    const qreal lineHeight = QFontMetricsF(font, &printer).lineSpacing();
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAnywhere);

    qreal y = 0;
    for (const QString &text : lines) {
        // An empty text still yields one row, so a blank line keeps its space.
        QTextLayout layout(text, font, &printer);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            // With height 1000 and lineHeight 300, rows go at 0, 300 and 600; the fourth would end
            // at 1200, so it opens a page.
            if (y + lineHeight > height) {
                printer.newPage();
                y = 0;
            }
            const QTextLine row = layout.lineAt(i);
            // Drawing adds the row's own offset in its layout; subtracting it leaves y.
            row.draw(&painter, QPointF(0, y - row.y()));
            y += lineHeight;
        }
    }
    if (!painter.end())
        throw AppError(QStringLiteral("The list could not be sent to the printer \"%1\"").arg(m_printerName));
}
