#include "window/formkit/FormBuilder.h"

#include "settings/WindowSize.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QWindow>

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

// Holds the window within the available area with its frame (when it may be
// resized) and puts its frame in the middle of the area, the top-left corner
// inside it. Returns the frame's extent it went by.
QMargins place(QWidget &window)
{
    const QScreen *screen = window.screen();
    const QMargins frame = frameExtent(window);
    if (!screen)
        return frame;
    const QRect area = screen->availableGeometry();
    if (window.minimumSize() != window.maximumSize() && !window.isMaximized() && !window.isFullScreen()) {
        const QSize held = heldWithinArea(window.size(), frame, area.size());
        if (held != window.size())
            window.resize(held);
    }
    window.move(placedOnScreen(QRect(window.geometry()).marginsAdded(frame), area));
    return frame;
}

// Places a window again at its first exposure after the placement at its
// showing, when the frame has turned out other than it was then taken to
// be: a window manager frames a window only once it is shown.
class PlaceWhenExposed : public QObject
{
public:
    PlaceWhenExposed(QWidget &window, const QMargins &used)
        : QObject(&window), m_window(window), m_used(used)
    {
        window.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_done || event->type() != QEvent::Expose || !m_window.windowHandle()->isExposed())
            return false;
        m_done = true;
        if (frameExtent(m_window) != m_used)
            place(m_window);
        deleteLater();
        return false;
    }

private:
    QWidget &m_window;
    QMargins m_used;
    bool m_done = false;
};

} // namespace

void centreOnScreen(QWidget &window)
{
    const QMargins used = place(window);
    if (window.windowHandle() && !window.windowHandle()->isExposed())
        new PlaceWhenExposed(window, used);
}

} // namespace FormBuilder
