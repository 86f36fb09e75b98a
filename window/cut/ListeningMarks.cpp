// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cut/ListeningMarks.h"

#include "window/mainform/MainForm.h"
#include "window/platform/Dialogs.h"
#include "player/MediaPlayer.h"
#include "piece/ListeningRange.h"
#include "window/cut/SegmentCreation.h"
#include "settings/IntConvert.h"

#include <QLabel>
#include <QPushButton>

#include <limits>

namespace {

// A byte offset as the range stores it: signed 32-bit. Offsets beyond that
// would wrap round to another part of the file.
bool fitsTheRange(std::optional<qint64> offset)
{
    return offset && *offset >= 0 && *offset <= std::numeric_limits<qint32>::max();
}

} // namespace

bool ListeningMarks::sourceIsLoaded() const
{
    // A selection that stopped early (a size that does not fit the byte
    // bars, a history file that cannot be written, a file the player cannot
    // open) already names the new file while the player still holds the
    // earlier one, or nothing.
    const MediaPlayer &player = *m_form.MediaPlayer1;
    return player.mode() != MediaPlayer::NotReady && player.fileName() == m_form.state().SourcePath;
}

void ListeningMarks::refuseMarks()
{
    // A source whose file had gone when it was chosen cannot be read, and
    // the user is told so in the same words as by a split.
    if (m_form.state().SourceSize < 0) {
        m_creation.reportUnreadableSource();
        return;
    }
    m_form.dialogs().error(
        QStringLiteral("The MP3 shown as selected (%1) is not the one loaded for listening, because its selection "
                       "did not finish. No position was marked and nothing was created. Please select the MP3 "
                       "file again.")
            .arg(m_form.state().SourcePath));
}

ListeningMarks::ListeningMarks(TFrmsplit &form, SegmentCreation &creation)
    : m_form(form), m_creation(creation)
{
}

void ListeningMarks::CmdStartClick()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreview();
    // A position of one file is never taken as a place in another.
    if (!sourceIsLoaded()) {
        refuseMarks();
        return;
    }
    // The player goes on: the user listens on towards the end.
    m_form.LblPosS->setText(QString::number(m_form.MediaPlayer1->position()));
    m_form.Lblstarting->show();
    if (m_form.CmdPmp3->isEnabled())
        m_form.ToggleNewFilePanel();
}

void ListeningMarks::CmdEndClick()
{
    if (m_form.RequireSource())
        return;
    m_form.ClosePreview();

    Dialogs &dialogs = m_form.dialogs();
    MediaPlayer &player = *m_form.MediaPlayer1;
    if (m_form.LblPosS->text().trimmed().isEmpty()) {
        dialogs.plain(QStringLiteral(
            "This button tells you where you want to \"end\" the split MP3 file. You have not selected a start "
            "position for splitting, use the start button to identify where to \"begin\" splitting the MP3 file, "
            "and then use this end button to pick an ending position."));
        return;
    }
    // The start was marked in the file that plays; the end is taken there
    // too, so both belong to the source only when that file is the source.
    if (!sourceIsLoaded()) {
        refuseMarks();
        return;
    }
    const qint32 start = strToInt(m_form.LblPosS->text());
    if (!(start < player.position())) {
        dialogs.plain(QStringLiteral(
            "The \"end\" position must be larger then the \"start\" position. Whenever you click the end position "
            "button, your new MP3 is automatically created. Select your start position first, then always choose "
            "the end position after your start position is set"));
        return;
    }
    m_form.LblPosE->setText(QString::number(player.position()));
    const qint32 end = strToInt(m_form.LblPosE->text());

    MainState &state = m_form.state();
    const std::optional<qint32> startPercent = wholePercent(start, player.length());
    const std::optional<qint32> endPercent = wholePercent(end, player.length());
    if (!startPercent || !endPercent) {
        // A player that knows no length cannot place the marks in the file.
        dialogs.error(QStringLiteral(
            "The length of the MP3 that is playing cannot be read, so the marked positions cannot be turned into "
            "a part of the file. Nothing was created. Please select the MP3 file again."));
        return;
    }
    state.StartPercent = *startPercent;
    state.EndPercent = *endPercent;
    // A source whose file had gone when it was chosen has no size to take a
    // share of: the split cannot read it, as a split by bytes would find.
    if (state.SourceSize < 0) {
        m_creation.reportUnreadableSource();
        return;
    }
    const std::optional<qint64> startByte = percentToByte(state.StartPercent, state.SourceSize);
    const std::optional<qint64> endByte = percentToByte(state.EndPercent, state.SourceSize);
    if (!fitsTheRange(startByte) || !fitsTheRange(endByte)) {
        dialogs.error(QStringLiteral(
            "The marked part lies beyond the first 2147483647 bytes of the file, which is as far as a split can "
            "reach. Nothing was created."));
        return;
    }
    state.SegmentStart = qint32(*startByte);
    state.SegmentLength = qint32(*endByte) - state.SegmentStart;

    // Both marks in the same whole percent hold no byte of the file: nothing
    // is made, and the marks stay so that the end can be set again further on.
    if (state.SegmentLength <= 0) {
        m_creation.reportNothingToCopy();
        return;
    }

    m_form.StopListening();
    m_creation.CreateSegment();
}
