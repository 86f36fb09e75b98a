// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowAssembly.h"

#include "window/info/InfoPanel.h"
#include "window/platform/ErrorGuard.h"
#include "window/playback/ListeningTransport.h"
#include "player/MediaPlayer.h"
#include "window/playback/PreviewPanel.h"
#include "window/cut/BytePanel.h"
#include "window/cut/ListeningMarks.h"
#include "window/cut/SegmentCreation.h"
#include "window/songlist/SongListButton.h"
#include "window/songlist/SongListWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QSessionManager>

namespace {

// A slot that runs one handler of a panel (or of the form) inside the
// form's error guard.
template <typename Owner>
auto guarded(TFrmsplit &form, Owner &owner, void (Owner::*handler)())
{
    return guardedHandler(form.dialogs(), owner, handler);
}

// A radio button's command runs only when the button becomes selected, also
// when the program selects it; clicking the selected button does nothing.
template <typename Slot>
auto whenSelected(Slot slot)
{
    return [slot](bool selected) {
        if (selected)
            slot();
    };
}

} // namespace

WindowAssembly::WindowAssembly(FormServices services)
    : m_songListServices{services.dialogs, services.shell, services.printer}
{
    m_form = std::make_unique<TFrmsplit>(std::move(services));
    m_segments = std::make_unique<SegmentCreation>(*m_form);
    m_bytePanel = std::make_unique<BytePanel>(*m_form, *m_segments);
    m_previewPanel = std::make_unique<PreviewPanel>(*m_form);
    m_info = std::make_unique<InfoPanel>(*m_form);
    m_transport = std::make_unique<ListeningTransport>(*m_form);
    m_marks = std::make_unique<ListeningMarks>(*m_form, *m_segments);
    m_songListButton = std::make_unique<SongListButton>([this]() -> TFrmPrint & { return songListWindow(); });
    connectControls();
    m_form->runCommand([this] { m_form->FormCreate(); });
}

WindowAssembly::~WindowAssembly() = default;

TFrmPrint &WindowAssembly::songListWindow()
{
    if (!m_songList)
        m_songList = std::make_unique<TFrmPrint>(m_songListServices, m_form.get());
    return *m_songList;
}

void WindowAssembly::connectControls()
{
    TFrmsplit &f = *m_form;
    BytePanel &bytes = *m_bytePanel;
    PreviewPanel &preview = *m_previewPanel;

    // The window's own commands: the source, the mode switch, leaving.
    QObject::connect(f.Cmdselect, &QPushButton::clicked, &f, guarded(f, f, &TFrmsplit::CmdselectClick));
    QObject::connect(f.RadByte, &QRadioButton::toggled, &f, whenSelected(guarded(f, f, &TFrmsplit::RadByteClick)));
    QObject::connect(f.RadListen, &QRadioButton::toggled, &f,
                     whenSelected(guarded(f, f, &TFrmsplit::RadListenClick)));
    QObject::connect(f.CmdCancel, &QPushButton::clicked, &f, guarded(f, f, &TFrmsplit::CmdcancelClick));
    // The end of the desktop session closes no window: the close check runs
    // on the session manager's request to save, so size and "Ask" are kept.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &f,
                     [&f](QSessionManager &) { f.runCommand([&f] { f.FormCloseQuery(); }); });

    // The listening transport. The position bar's actions (the moves of a
    // drag among them) and the release of its thumb are its scroll
    // notifications.
    ListeningTransport &transport = *m_transport;
    QObject::connect(f.CmdPlay, &QPushButton::clicked, &f, guarded(f, transport, &ListeningTransport::CmdPlayClick));
    QObject::connect(f.CmdPause, &QPushButton::clicked, &f,
                     guarded(f, transport, &ListeningTransport::CmdPauseClick));
    QObject::connect(f.CmdStop, &QPushButton::clicked, &f, guarded(f, transport, &ListeningTransport::CmdstopClick));
    QObject::connect(f.CmdRewind, &QPushButton::clicked, &f,
                     guarded(f, transport, &ListeningTransport::CmdRewindClick));
    QObject::connect(f.CmdForward, &QPushButton::clicked, &f,
                     guarded(f, transport, &ListeningTransport::CmdForwardClick));
    QObject::connect(f.ScrollBar1, &QScrollBar::actionTriggered, &f,
                     guarded(f, transport, &ListeningTransport::ScrollBar1Action));
    QObject::connect(f.ScrollBar1, &QScrollBar::sliderReleased, &f,
                     guarded(f, transport, &ListeningTransport::ScrollBar1Released));
    QObject::connect(f.Timer2, &QTimer::timeout, &f, guarded(f, transport, &ListeningTransport::Timer2Timer));

    // The marks of the listening panel.
    ListeningMarks &marks = *m_marks;
    QObject::connect(f.CmdStart, &QPushButton::clicked, &f, guarded(f, marks, &ListeningMarks::CmdStartClick));
    QObject::connect(f.CmdEnd, &QPushButton::clicked, &f, guarded(f, marks, &ListeningMarks::CmdEndClick));

    // The byte panel. A bar's command runs on every change of its position,
    // also when the program moves it (a smaller source pulls the thumb back).
    QObject::connect(f.ScrollStart, &QScrollBar::valueChanged, &f, guarded(f, bytes, &BytePanel::ScrollStartChange));
    QObject::connect(f.ScrollEnd, &QScrollBar::valueChanged, &f, guarded(f, bytes, &BytePanel::ScrollEndChange));
    QObject::connect(f.BitBtn1, &QPushButton::clicked, &f, guarded(f, bytes, &BytePanel::BitBtn1Click));

    // The preview of the new file.
    QObject::connect(f.CmdPmp3, &QPushButton::clicked, &f, guarded(f, preview, &PreviewPanel::CmdPmp3Click));
    QObject::connect(f.CmdOmp3, &QPushButton::clicked, &f, guarded(f, preview, &PreviewPanel::CmdOmp3Click));
    QObject::connect(f.CmdSPlay, &QPushButton::clicked, &f, guarded(f, preview, &PreviewPanel::CmdSPlayClick));
    QObject::connect(f.Timer3, &QTimer::timeout, &f, guarded(f, preview, &PreviewPanel::Timer3Timer));
    // Help, more software, support and about.
    InfoPanel &info = *m_info;
    QObject::connect(f.Button2, &QPushButton::clicked, &f, guarded(f, info, &InfoPanel::Button2Click));
    QObject::connect(f.Button3, &QPushButton::clicked, &f, guarded(f, info, &InfoPanel::Button3Click));
    QObject::connect(f.CmdSupport, &QPushButton::clicked, &f, guarded(f, info, &InfoPanel::CmdSupportClick));
    QObject::connect(f.CmdAbout, &QPushButton::clicked, &f, guarded(f, info, &InfoPanel::CmdaboutClick));
    // Song lists.
    QObject::connect(f.BitBtn2, &QPushButton::clicked, &f,
                     guarded(f, *m_songListButton, &SongListButton::BitBtn2Click));
}
