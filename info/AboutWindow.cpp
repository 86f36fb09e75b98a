// The about window, built from its table of controls.

#include "info/AboutWindow.h"

#include "formkit/FormBuilder.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// The typefaces of the window: its own (a small sans serif), the notice in
// a typewriter face, the disclaimer's caption and the button.
enum class Face { Window, Notice, Caption, Button };

QFont fontFor(Face face)
{
    const bool mono = face == Face::Notice;
    QFont font(mono ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
    font.setStyleHint(mono ? QFont::TypeWriter : QFont::SansSerif);
    // Pixel heights of 8, 10 and 9 points on a 96 dpi screen.
    switch (face) {
    case Face::Window: font.setPixelSize(11); break;
    case Face::Notice:
    case Face::Caption: font.setPixelSize(13); break;
    case Face::Button: font.setPixelSize(12); break;
    }
    return font;
}

struct Control
{
    QWidget *(*create)(TFrmabout2 &, QWidget *);
    const char *name;
    const char *parent; // nullptr: the window itself
    QRect place;
    const char *text;
    Face face;
};

template <auto Member>
constexpr auto member = FormBuilder::createMember<Member, TFrmabout2>;

// "Version 2.14" is the version the program reports everywhere; the
// disclaimer's first sentence runs on from Label2 into Label3.
const Control kControls[] = {
    {member<&TFrmabout2::GroupBox1>, "GroupBox1", nullptr, {8, 16, 537, 273}, "", Face::Window},
    {member<&TFrmabout2::Label1>, "Label1", "GroupBox1", {24, 24, 385, 33},
     "MP3 Parvane, Version " PARVANE_VERSION ": cuts a piece out of an MP3 file, byte for byte.", Face::Notice},
    {member<&TFrmabout2::GroupBox2>, "GroupBox2", "GroupBox1", {20, 64, 501, 193}, "Disclaimer", Face::Caption},
    {member<&TFrmabout2::Label2>, "Label2", "GroupBox2", {12, 16, 477, 65},
     "This program is provided as it is, without warranty of any kind, express or implied, including any "
     "warranty that it is fit for a particular purpose, and in no event shall its maker",
     Face::Notice},
    {member<&TFrmabout2::Label3>, "Label3", "GroupBox2", {12, 63, 477, 57},
     "be liable for any loss or damage that comes from using it.", Face::Notice},
    {member<&TFrmabout2::Label4>, "Label4", "GroupBox2", {12, 116, 469, 52},
     "The program never changes the file you split, but please keep a copy of your music all the same.",
     Face::Notice},
    {member<&TFrmabout2::Button1>, "Button1", nullptr, {468, 300, 75, 25}, "Return", Face::Button},
};

} // namespace

TFrmabout2::TFrmabout2(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Frmabout2"));
    setFixedSize(559, 336);
    setFont(fontFor(Face::Window));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(grey);
    setAutoFillBackground(true);
    buildControls();
    connect(Button1, &QPushButton::clicked, this, &TFrmabout2::Button1Click);
}

void TFrmabout2::buildControls()
{
    for (const Control &row : kControls) {
        QWidget *parent = row.parent ? findChild<QWidget *>(QLatin1String(row.parent)) : this;
        QWidget *control = row.create(*this, parent);
        control->setObjectName(QLatin1String(row.name));
        control->setGeometry(row.place);
        control->setFont(fontFor(row.face));
        FormBuilder::setCaption(control, QString::fromUtf8(row.text));
        if (auto *label = qobject_cast<QLabel *>(control)) {
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
}

void TFrmabout2::Button1Click()
{
    accept();
}

void TFrmabout2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // On the screen's centre, not over the main window; having no frame,
    // the window is its client area.
    if (const QScreen *where = screen())
        move(where->availableGeometry().center() - rect().center());
}
