#include "app/MainWindow.h"

#include "playback/MediaPlayer.h"
#include "segment/BytePanel.h"
#include "segment/SegmentCreation.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSessionManager>

namespace {

// A slot that runs one handler of a panel (or of the form) inside the
// form's error guard.
template <typename Owner>
auto guarded(TFrmsplit &form, Owner &owner, void (Owner::*handler)())
{
    return [&form, &owner, handler] { form.runCommand([&owner, handler] { (owner.*handler)(); }); };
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

MainWindow::MainWindow(MainWindowServices services)
    : m_form(std::make_unique<TFrmsplit>(std::move(services)))
{
    m_segments = std::make_unique<SegmentCreation>(*m_form);
    m_bytePanel = std::make_unique<BytePanel>(*m_form, *m_segments);
    connectControls();
    m_form->runCommand([this] { m_form->FormCreate(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls()
{
    TFrmsplit &f = *m_form;
    BytePanel &bytes = *m_bytePanel;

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

    // The listening transport.
    QObject::connect(f.CmdStop, &QPushButton::clicked, &f, guarded(f, f, &TFrmsplit::StopListening));

    // The byte panel. A bar's command runs on every change of its position,
    // also when the program moves it (a smaller source pulls the thumb back).
    QObject::connect(f.ScrollStart, &QScrollBar::valueChanged, &f, guarded(f, bytes, &BytePanel::ScrollStartChange));
    QObject::connect(f.ScrollEnd, &QScrollBar::valueChanged, &f, guarded(f, bytes, &BytePanel::ScrollEndChange));
    QObject::connect(f.BitBtn1, &QPushButton::clicked, &f, guarded(f, bytes, &BytePanel::BitBtn1Click));
}
