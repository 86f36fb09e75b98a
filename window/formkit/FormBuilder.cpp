// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/formkit/FormBuilder.h"

#include "settings/WindowSize.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QWindow>

#include <cstring>

namespace FormBuilder {

namespace {

constexpr QRgb kNavy = qRgb(0, 0, 128);

} // namespace

QFont font(unsigned look)
{
    QFont font(look & Mono ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
    font.setStyleHint(look & Mono ? QFont::TypeWriter : QFont::SansSerif);
    font.setPixelSize(look & Larger ? 13 : look & Large ? 12 : 11);
    font.setBold(look & Bold);
    font.setUnderline(look & Underline);
    return font;
}

void setCaption(QWidget *control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        group->setTitle(text);
    }
}

void dressWindow(QWidget &window)
{
    window.setFont(font(Plain));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(kWindowGrey));
    palette.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

void dressControl(QWidget *control, const char *name, const QRect &place, const char *text, const char *hint,
                  unsigned look, QRgb background)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    // Radio buttons and spin fields use the window's font, not that of the
    // group or panel around them; a scroll bar shows no text.
    if (qobject_cast<QRadioButton *>(control) || qobject_cast<QSpinBox *>(control))
        control->setFont(font(Plain));
    else if (!qobject_cast<QScrollBar *>(control))
        control->setFont(font(look));
    if (text)
        setCaption(control, QString::fromUtf8(text));
    if (hint)
        control->setToolTip(QString::fromUtf8(hint));
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(look & WordWrap);
        label->setAlignment(Qt::AlignLeft | (look & WordWrap ? Qt::AlignTop : Qt::AlignVCenter));
    }
    if (auto *frame = qobject_cast<QFrame *>(control); frame && (look & (Lowered | Raised))) {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(look & Lowered ? QFrame::Sunken : QFrame::Raised);
        frame->setLineWidth(look & Lowered ? 2 : 1);
    }
    if (background || (look & NavyText)) {
        QPalette palette = control->palette();
        if (background) {
            palette.setColor(QPalette::Window, QColor(background));
            control->setAutoFillBackground(true);
        }
        if (look & NavyText)
            palette.setColor(QPalette::WindowText, QColor(kNavy));
        control->setPalette(palette);
    }
    if (look & Disabled)
        control->setEnabled(false);
    if (look & Hidden)
        control->hide();
}

void placeBelowCaption(QWidget *group)
{
    if (!group)
        return;
    const QList<QWidget *> controls = group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (controls.isEmpty())
        return;
    // A group's contents margin is where the style's frame and caption end.
    int highest = controls.first()->y();
    for (const QWidget *control : controls)
        highest = qMin(highest, control->y());
    const int down = group->contentsRect().top() - highest;
    if (down <= 0)
        return;
    for (QWidget *control : controls)
        control->move(control->x(), control->y() + down);
}

namespace {

// The extent of the frame the window system puts around the window: none
// until it knows it (under X11, once the window manager has framed it).
QMargins frameExtent(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// A maximized, full-screen or minimized window stands where the window
// manager put it.
bool inNormalState(const QWidget &window)
{
    return !window.isMaximized() && !window.isFullScreen() && !window.isMinimized();
}

// The client area where the window system has it, in screen coordinates.
QRect clientArea(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->geometry() : window.geometry();
}

// Whether a message of the X11 window system says that a property of the
// window changed (a PropertyNotify event: its code in the first byte, the
// high bit set when another client sent it, the window in bytes 4 to 7).
// The window manager states a window's frame so, in _NET_FRAME_EXTENTS,
// whenever it comes to it, and Qt only notes that the frame must be read
// again: no event of the window follows.
bool isPropertyOfWindow(const QByteArray &eventType, const void *message, WId window)
{
    constexpr uchar kPropertyNotify = 28;
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *bytes = static_cast<const uchar *>(message);
    quint32 id = 0;
    std::memcpy(&id, bytes + 4, sizeof id);
    return (bytes[0] & 0x7f) == kPropertyNotify && WId(id) == window;
}

// Holds a window's frame inside its screen's available area through its
// first placement. It places the window as it is shown, by the frame known
// then (or a guess), places it again when the frame turns out otherwise, and
// after each move or resize the window manager makes, and each time a
// property of the window changes (the window manager states the frame in
// one, whenever it comes to it, which may be after the moves), moves the
// frame back inside the area when it stands outside. Positions are always
// given for the client area, worked out here from the frame, so no stale
// idea of the frame elsewhere can shift them. It watches only the first few
// moves and resizes, and stops at the user's first click or key: after that
// the window is the user's to put where they like.
class HoldWithinArea : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit HoldWithinArea(QWidget &window)
        : QObject(&window), m_window(window), m_wanted(window.size())
    {
        setObjectName(QLatin1String(kName));
        place();
        if (QWindow *handle = window.windowHandle()) {
            handle->installEventFilter(this);
            QCoreApplication::instance()->installNativeEventFilter(this);
        } else {
            deleteLater();
        }
    }

    // A window shown again is placed afresh, without an earlier watch.
    static void replace(QWidget &window)
    {
        for (QObject *old : window.findChildren<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            delete old;
        new HoldWithinArea(window);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Hide:
            finish();
            return false;
        default:
            return false;
        }
        if (++m_seen <= kWatchedEvents)
            queueCheck();
        return false;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const QWindow *handle = m_window.windowHandle();
        if (handle && isPropertyOfWindow(eventType, message, handle->winId()))
            queueCheck();
        return false;
    }

private:
    static constexpr const char *kName = "FormBuilder::HoldWithinArea";
    // The moves, resizes and exposures of a window's first placement: its
    // mapping, the window manager's framing and the corrections asked for
    // here, with room to spare.
    static constexpr int kWatchedEvents = 12;

    void place()
    {
        m_used = frameExtent(m_window);
        const QScreen *screen = m_window.screen();
        if (!screen || !inNormalState(m_window))
            return;
        const QRect client = placedWindow(m_wanted, m_used, screen->availableGeometry(), resizable());
        if (!m_used.isNull()) {
            ask(client);
            return;
        }
        // The frame is not known yet: the size allows for a guessed one, and
        // the position is left to the window system, which places the frame
        // itself when it knows it (the offscreen platform) or is checked
        // once the window manager has framed the window (X11).
        m_window.resize(client.size());
        m_window.move(placedOnScreen(m_window.frameGeometry(), screen->availableGeometry()));
        m_asked = clientArea(m_window);
    }

    // Checked once the event has reached the window (and Qt has noted what
    // it says), so the widget and its window agree on where it stands and
    // on its frame; several events, one check.
    void queueCheck()
    {
        if (!m_checkQueued) {
            m_checkQueued = true;
            QMetaObject::invokeMethod(this, &HoldWithinArea::check, Qt::QueuedConnection);
        }
    }

    void check()
    {
        m_checkQueued = false;
        const QScreen *screen = m_window.screen();
        if (!screen || !inNormalState(m_window))
            return;
        const QMargins frame = frameExtent(m_window);
        if (frame != m_used) {
            place();
            return;
        }
        const std::optional<QRect> held =
            heldInsideArea(m_asked, clientArea(m_window), frame, screen->availableGeometry(), resizable());
        if (held)
            ask(*held);
    }

    bool resizable() const
    {
        return m_window.minimumSize() != m_window.maximumSize();
    }

    void ask(const QRect &client)
    {
        m_asked = client;
        m_window.setGeometry(client);
    }

    void finish()
    {
        if (QWindow *handle = m_window.windowHandle())
            handle->removeEventFilter(this);
        QCoreApplication::instance()->removeNativeEventFilter(this);
        deleteLater();
    }

    QWidget &m_window;
    const QSize m_wanted; // the size the window was shown with
    QMargins m_used;      // the frame the last placement went by
    QRect m_asked;        // the client area last asked for
    int m_seen = 0;
    bool m_checkQueued = false;
};

} // namespace

void centreOnScreen(QWidget &window)
{
    HoldWithinArea::replace(window);
}

} // namespace FormBuilder
