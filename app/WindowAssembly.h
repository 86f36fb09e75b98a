// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/mainform/MainForm.h"
#include "window/songlist/SongListWindow.h"

#include <memory>

class BytePanel;
class PreviewPanel;
class InfoPanel;
class ListeningMarks;
class ListeningTransport;
class SegmentCreation;
class SongListButton;

// The program's main window, assembled: the form, the panels that stand on
// it, and the one list that connects each control to its handler. Every
// handler runs inside the form's error guard. The form's own create step
// runs last, once everything is connected, as it does at program start.
class WindowAssembly
{
public:
    explicit WindowAssembly(FormServices services);
    ~WindowAssembly();

    WindowAssembly(const WindowAssembly &) = delete;
    WindowAssembly &operator=(const WindowAssembly &) = delete;

    TFrmsplit &form() { return *m_form; }
    // The song list window: made when it is first wanted and kept for the
    // rest of the run, so its fields and choices survive closing it. (Made
    // at start it would cost a tenth of the window's start-up for a window
    // most runs never open.)
    TFrmPrint &songListWindow();

private:
    void connectControls();

    // The panels are declared before the form so that the form, and with it
    // every connection to a panel, goes first.
    std::unique_ptr<SegmentCreation> m_segments;
    std::unique_ptr<BytePanel> m_bytePanel;
    std::unique_ptr<PreviewPanel> m_previewPanel;
    std::unique_ptr<InfoPanel> m_info;
    std::unique_ptr<ListeningTransport> m_transport;
    std::unique_ptr<ListeningMarks> m_marks;
    std::unique_ptr<SongListButton> m_songListButton;
    std::unique_ptr<TFrmsplit> m_form;
    SongListServices m_songListServices;
    // A window of its own over the form (which keeps it above the main
    // window), going before the form does.
    std::unique_ptr<TFrmPrint> m_songList;
};
