// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cut/SegmentCreation.h"

#include "window/mainform/MainForm.h"
#include "base/AppError.h"
#include "window/platform/Dialogs.h"
#include "piece/SegmentFiles.h"
#include "settings/History.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Writes a chosen byte range of the source to a new file and updates the window to show it.
// CreateSegment settles the output path first, then CopySegment copies the bytes and reports the
// outcome through CopyFailed in the form's shared state. Failures with a message of their own
// return normally with that flag set, while read and write errors set it and throw. SegmentStart
// and SegmentLength must be in the state before CreateSegment runs.
SegmentCreation::SegmentCreation(TFrmsplit &form)
    : m_form(form)
{
}

void SegmentCreation::CreateSegment()
{
    MainState &state = m_form.state();
    Dialogs &dialogs = m_form.dialogs();

    // An empty path means "nothing chosen" further down. Without this, a cancelled save dialog
    // would leave the path of the previous split in place and the default name would not be used.
    state.OutputPath.clear();
    if (m_form.RadDefault->isChecked()) {
        state.OutputPath = defaultOutputName(state.SourcePath);
    } else {
        dialogs.plain(QStringLiteral(
            "Trial Hint: You have chosen the option to enter your new MP3 split file name and location. You will "
            "now enter that information in the next window. (You can also choose to have it automatically "
            "default to a name and location by using the split options at the bottom of the main window)."));
        const QString chosen = dialogs.getSaveFileName(folderPart(state.SourcePath));
        if (!chosen.isEmpty())
            state.OutputPath = chosen;
    }
    // A cancelled save dialog does not cancel the split: the file goes to
    // the default place.
    if (state.OutputPath.isEmpty())
        state.OutputPath = defaultOutputName(state.SourcePath);
    // Applied after both branches, so a typed name and a default one are treated alike, and before
    // the copy, so that the copy, the labels and the closing message all use the same final path.
    state.OutputPath = withMp3Extension(state.OutputPath);

    CopySegment(state.SourcePath, state.OutputPath, state.SegmentLength);
    // The user has already been told by the time this returns. The cases that throw leave this
    // method at the call above, so no failure reaches the success message.
    if (state.CopyFailed)
        return;

    dialogs.plain(QStringLiteral("New MP3 successfully created! (Location: ") + state.OutputPath
                  + QStringLiteral("). Use the play buttons at the bottom to listen to ")
                  + QStringLiteral("your new MP3 file. You can always adjust and recreate again if you wish. (You ")
                  + QStringLiteral("can also split the file by exact bytes also by changing the split option at "
                                   "the top)."));

    // The panel is toggled only while CmdPmp3 is disabled, the opposite of the test in
    // CmdStartClick; an unconditional call would also toggle it when a second file is made
    // straight after a first.
    if (!m_form.CmdPmp3->isEnabled())
        m_form.ToggleNewFilePanel();
    m_form.Image3->setPixmap(m_form.Image1->pixmap());
    m_form.Image3->show();
    m_form.Image2->hide();
    m_form.Image4->hide();
    m_form.Lblending->show();
}

void SegmentCreation::reportNothingToCopy()
{
    m_form.dialogs().plain(QStringLiteral(
        "An error occurred while creating your new file, you may have set the end position before the start "
        "position, or you attempted to create such a small amount of data that the MP3 could not be created. Try "
        "again but set your end point a little further away as it needs a minimum size to create an MP3 this "
        "small, or try using the \"Split by Byte\" option."));
}

void SegmentCreation::reportUnreadableSource()
{
    m_form.dialogs().plain(QStringLiteral(
        "The file cannot be read, it may be set to read only or have access blocked. Click the \"Select A File To "
        "Split\" button again, simply right click on the icon of the file to be split and go into Properties. At "
        "the bottom ensure that \"Read Only\" box is not selected.  If it is checked, click to remove the check, "
        "then click on \"Apply\", then you will be able to split the file."));
}

void SegmentCreation::CopySegment(const QString &sourcePath, const QString &outputPath, qint64 requested)
{
    MainState &state = m_form.state();
    Dialogs &dialogs = m_form.dialogs();
    // Cleared on entry, because a flag left from an earlier failed split would make CreateSegment
    // stop after a good copy.
    state.CopyFailed = false;

    // The byte panel and the listening marks both turn away lengths of zero or less beforehand, so
    // this covers other callers of this public method.
    if (requested < 0) {
        // An end before the start: there is nothing to copy.
        reportNothingToCopy();
        state.CopyFailed = true;
        return;
    }

    // The offset comes from the state, not from an argument: SegmentStart 1000 with 4000 requested
    // asks for the bytes 1000 to 4999.
    const CopyResult result = copyRange(sourcePath, outputPath, state.SegmentStart, requested);
    switch (result.status) {
    case CopyResult::Status::Ok:
        break;
    case CopyResult::Status::SourceUnreadable:
        reportUnreadableSource();
        state.CopyFailed = true;
        return;
    case CopyResult::Status::OutputIsSource:
        // The source is never written: a name that leads to it is refused
        // before anything is opened for writing.
        dialogs.error(QStringLiteral(
            "The new file cannot be saved as %1, because that is the MP3 you are splitting, and the original is "
            "never altered. Please choose another name or folder for the new file.")
                          .arg(outputPath));
        state.CopyFailed = true;
        return;
    case CopyResult::Status::ReadFailed:
    case CopyResult::Status::SourceEnded: // only when the whole range is required, which is not asked here
        // The source opened but failed while being read (a failing disk, a
        // removed medium): no new file, and the system's own words.
        state.CopyFailed = true;
        // The flag is set before the throw, so a handler further up finds the state already marked
        // as failed.
        throw AppError(QStringLiteral("Unable to read from %1: %2").arg(sourcePath, result.errorText));
    case CopyResult::Status::OutputFailed:
        // Not every byte reached the disk: this is no new file.
        state.CopyFailed = true;
        throw AppError(QStringLiteral("Unable to write to %1: %2").arg(outputPath, result.errorText));
    }

    // Reached only after a successful copy, so a failed one leaves the labels and the split count
    // as they were.
    m_form.LblName->setText(fileNamePart(outputPath));
    m_form.LblPath->setText(folderPart(outputPath));
    // The size is taken from the file on disk rather than from the request, since a source that
    // ends early is not treated as an error here and can yield fewer bytes.
    m_form.LblNewByte->setText(QString::number(TFrmsplit::ProbeFileSize(outputPath)));
    AddToSplitCount(1, m_form.HistoryIniPath());
}
