// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cut/BytePanel.h"

#include "window/mainform/MainForm.h"
#include "window/platform/Dialogs.h"
#include "window/cut/SegmentCreation.h"
#include "settings/IntConvert.h"

#include <QLabel>
#include <QScrollBar>

// Turns the positions of two scroll bars into a byte range and passes it on to be cut. Each bar
// movement copies the bar's value into its label and works out the size from both labels; the
// split later reads the range back from those labels. It first checks that the bars were set for
// the current source, then leaves start and length in the form's shared state, where CreateSegment
// picks them up.
BytePanel::BytePanel(TFrmsplit &form, SegmentCreation &creation)
    : m_form(form), m_creation(creation)
{
}

void BytePanel::ScrollStartChange()
{
    barMoved(true);
}

void BytePanel::ScrollEndChange()
{
    barMoved(false);
}

void BytePanel::barMoved(bool startBar)
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreviewIfOpen();

    QScrollBar *bar = startBar ? m_form.ScrollStart : m_form.ScrollEnd;
    QLabel *label = startBar ? m_form.LblByteStart : m_form.LblByteEnd;
    label->setText(QString::number(bar->value()));

    const qint32 start = strToInt(m_form.LblByteStart->text());
    const qint32 end = strToInt(m_form.LblByteEnd->text());
    // The end is exclusive: 1000 and 5000 give 4000, the bytes 1000 to 4999. Equal or crossed ends
    // show 0 instead of a negative size, and the 64-bit subtraction cannot overflow.
    m_form.LblRealByte->setText(start < end ? QString::number(qint64(end) - start) : QStringLiteral("0"));
}

void BytePanel::BitBtn1Click()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreview();
    // A range of one file is never cut out of another: a selection that
    // stopped before the byte bars (a source of 2 GiB or more, a file that
    // had gone) leaves the earlier file's range on them.
    if (m_form.byteBarsFile() != m_form.state().SourcePath) {
        // A negative size marks a source that could not be read, which gets its own message.
        if (m_form.state().SourceSize < 0) {
            m_creation.reportUnreadableSource();
            return;
        }
        m_form.dialogs().error(
            QStringLiteral("The MP3 shown as selected (%1) is not the one the byte bars were set for, because its "
                           "selection did not finish. Nothing was created. Please select the MP3 file again.")
                .arg(m_form.state().SourcePath));
        return;
    }

    const qint32 start = strToInt(m_form.LblByteStart->text());
    const qint32 end = strToInt(m_form.LblByteEnd->text());
    // Equal ends are refused as well, so CreateSegment is not called with an empty range from
    // here.
    if (start < end) {
        MainState &state = m_form.state();
        state.SegmentStart = start;
        state.SegmentLength = end - start;
        m_creation.CreateSegment();
    } else {
        m_form.dialogs().plain(QStringLiteral(
            "Your starting position cannot be greater then the ending position! Use the scrollbar to adjust the "
            "ending position to a higher number, or lower the starting number with the other scrollbar."));
    }
}
