// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, one row each: what it is, where it sits, what
// it says. The builder below turns the rows into widgets; the window's code
// never places a control by hand.

#include "window/formkit/FormBuilder.h"
#include "window/formkit/Pictures.h"
#include "window/mainform/MainForm.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <type_traits>

namespace {

using namespace FormBuilder;
using Row = FormBuilder::Row<TFrmsplit>;

// Creates the control of the member's type and stores it in the member.
template <auto Member>
constexpr auto make = FormBuilder::createMember<Member, TFrmsplit>;

constexpr QRgb kPanelGrey = qRgb(232, 232, 232);

const Row kRows[] = {
    // The top: what to do, choosing the source, and what was chosen.
    {make<&TFrmsplit::Lblinfo>, "Lblinfo", nullptr, {5, 2, 482, 30},
     "Click \"Select\" to choose an MP3, then choose to \"Split by Byte Size\" or \"Split by Listening\". "
     "(Note that the original MP3 is never altered or changed). You can also create or print song lists.",
     nullptr, WordWrap, 0},
    {make<&TFrmsplit::Cmdselect>, "Cmdselect", nullptr, {136, 36, 181, 22}, "Select an MP3 file to split",
     "Select an MP3 to split (original is NOT altered)", Plain, 0},
    {make<&TFrmsplit::Image1>, "Image1", nullptr, {330, 49, 40, 32}, nullptr, nullptr, Plain, 0},
    {make<&TFrmsplit::BitBtn2>, "BitBtn2", nullptr, {136, 65, 181, 22}, "Print/Create MP3 Listings", nullptr, Plain, 0},
    {make<&TFrmsplit::Lblliteral>, "Lblliteral", nullptr, {5, 96, 119, 18}, "FILE SELECTED:", nullptr,
     Bold | Underline, 0},
    {make<&TFrmsplit::LblFile>, "LblFile", nullptr, {134, 96, 356, 16}, "", nullptr, Bold | Underline, 0},
    {make<&TFrmsplit::Lblsizecaption>, "Lblsizecaption", nullptr, {5, 114, 129, 13}, "FILE SIZE (Total Bytes):",
     nullptr, Bold | Underline | Hidden, 0},
    {make<&TFrmsplit::Lblsize>, "Lblsize", nullptr, {134, 114, 275, 13}, "", nullptr, Bold | Underline, 0},

    // The mode switch.
    {make<&TFrmsplit::Panel3>, "Panel3", nullptr, {91, 132, 302, 31}, nullptr, nullptr, Lowered, kPanelGrey},
    {make<&TFrmsplit::RadListen>, "RadListen", "Panel3", {14, 8, 133, 17}, "Split by Listening", nullptr, Plain, 0},
    {make<&TFrmsplit::RadByte>, "RadByte", "Panel3", {168, 8, 124, 17}, "Split by Byte Size", nullptr, Plain, 0},

    // Everything below the mode switch.
    {make<&TFrmsplit::Panel1>, "Panel1", nullptr, {7, 168, 484, 353}, nullptr, nullptr, Lowered, kWindowGrey},

    // The listening panel: transport, position, marks.
    {make<&TFrmsplit::PanListen>, "PanListen", "Panel1", {8, 8, 468, 185}, nullptr, nullptr, Raised, kPanelGrey},
    {make<&TFrmsplit::Image2>, "Image2", "PanListen", {360, 11, 57, 49}, nullptr, nullptr, Hidden, 0},
    {make<&TFrmsplit::SpinEdit1>, "SpinEdit1", "PanListen", {58, 15, 49, 23}, nullptr,
     "Number to adjust when you click rewind", Plain, 0},
    {make<&TFrmsplit::CmdRewind>, "CmdRewind", "PanListen", {111, 15, 70, 22}, "Rewind", nullptr, Plain, 0},
    {make<&TFrmsplit::CmdForward>, "CmdForward", "PanListen", {207, 15, 70, 22}, "Forward", nullptr, Plain, 0},
    {make<&TFrmsplit::SpinEdit2>, "SpinEdit2", "PanListen", {282, 15, 49, 23}, nullptr,
     "Number to adjust when you click forward", Plain, 0},
    {make<&TFrmsplit::CmdStop>, "CmdStop", "PanListen", {84, 48, 70, 22}, "Stop", nullptr, Plain, 0},
    {make<&TFrmsplit::CmdPause>, "CmdPause", "PanListen", {159, 48, 70, 22}, "Pause", nullptr, Plain, 0},
    {make<&TFrmsplit::CmdPlay>, "CmdPlay", "PanListen", {235, 48, 70, 22}, "Play", nullptr, Plain, 0},
    {make<&TFrmsplit::ScrollBar1>, "ScrollBar1", "PanListen", {77, 76, 233, 13}, nullptr, nullptr, Plain, 0},
    {make<&TFrmsplit::LblCurrent>, "LblCurrent", "PanListen", {64, 92, 127, 16}, "LblCurrent", nullptr, Mono | Bold, 0},
    {make<&TFrmsplit::LblEnd>, "LblEnd", "PanListen", {273, 92, 104, 16}, "LblEnd", nullptr, Mono | Bold, 0},
    {make<&TFrmsplit::CmdStart>, "CmdStart", "PanListen", {84, 118, 120, 22}, "Set Start Position",
     "Click to set starting point of new MP3", Plain, 0},
    {make<&TFrmsplit::CmdEnd>, "CmdEnd", "PanListen", {210, 118, 120, 22}, "Set End Position",
     "Click to set ending point of new MP3", Plain, 0},
    {make<&TFrmsplit::Lblstarting>, "Lblstarting", "PanListen", {84, 146, 110, 15}, "Start position set: ", nullptr,
     Hidden, 0},
    {make<&TFrmsplit::LblPosS>, "LblPosS", "PanListen", {196, 146, 100, 15}, "", nullptr, Bold, 0},
    {make<&TFrmsplit::Lblending>, "Lblending", "PanListen", {84, 163, 110, 15}, "End position set:", nullptr, Hidden, 0},
    {make<&TFrmsplit::LblPosE>, "LblPosE", "PanListen", {196, 163, 100, 15}, "", nullptr, Bold, 0},

    // The byte panel: two bars for the range, its size, and the split.
    {make<&TFrmsplit::PanByte>, "PanByte", "Panel1", {8, 8, 468, 185}, nullptr, nullptr, Hidden, kPanelGrey},
    {make<&TFrmsplit::Label8>, "Label8", "PanByte", {10, 6, 448, 30},
     "Alter the scrollbar positions to create your split file. Click the arrows to move by 1 byte, click or drag "
     "on the scrollbar to move by larger amounts.",
     nullptr, WordWrap, 0},
    {make<&TFrmsplit::Image4>, "Image4", "PanByte", {354, 42, 57, 49}, nullptr, nullptr, Hidden, 0},
    {make<&TFrmsplit::Label3>, "Label3", "PanByte", {10, 42, 80, 15}, "Start at byte: ", nullptr, Plain, 0},
    {make<&TFrmsplit::LblByteStart>, "LblByteStart", "PanByte", {92, 42, 120, 15}, "", nullptr, Bold, 0},
    {make<&TFrmsplit::ScrollStart>, "ScrollStart", "PanByte", {10, 60, 336, 16}, nullptr, nullptr, Plain, 0},
    {make<&TFrmsplit::Label2>, "Label2", "PanByte", {10, 86, 80, 15}, "End at byte:", nullptr, Plain, 0},
    {make<&TFrmsplit::LblByteEnd>, "LblByteEnd", "PanByte", {92, 86, 120, 15}, "", nullptr, Bold, 0},
    {make<&TFrmsplit::ScrollEnd>, "ScrollEnd", "PanByte", {10, 104, 336, 16}, nullptr, nullptr, Plain, 0},
    {make<&TFrmsplit::LblRealTime>, "LblRealTime", "PanByte", {10, 132, 270, 15}, "LblRealTime", nullptr, Plain, 0},
    {make<&TFrmsplit::LblRealByte>, "LblRealByte", "PanByte", {282, 132, 100, 15}, "LblRealByte", nullptr, Bold, 0},
    {make<&TFrmsplit::BitBtn1>, "BitBtn1", "PanByte", {170, 154, 128, 24}, "Split File Now", nullptr, Plain, 0},

    // The new file: what it is and how to hear it.
    {make<&TFrmsplit::Label5>, "Label5", "Panel1", {8, 207, 102, 14}, "New File Byte Size:", nullptr,
     Bold | Underline | Hidden, 0},
    {make<&TFrmsplit::LblNewByte>, "LblNewByte", "Panel1", {118, 207, 158, 15}, "", nullptr, Bold | Hidden, 0},
    {make<&TFrmsplit::Label6>, "Label6", "Panel1", {8, 223, 83, 14}, "New File Name:", nullptr,
     Bold | Underline | Hidden, 0},
    {make<&TFrmsplit::LblName>, "LblName", "Panel1", {118, 223, 313, 17}, "", nullptr, Bold | Hidden, 0},
    {make<&TFrmsplit::Label7>, "Label7", "Panel1", {8, 240, 105, 15}, "New File Location:", nullptr,
     Bold | Underline | Hidden, 0},
    {make<&TFrmsplit::LblPath>, "LblPath", "Panel1", {118, 240, 353, 15}, "", nullptr, Bold | Hidden, 0},
    {make<&TFrmsplit::GroupBox2>, "GroupBox2", "Panel1", {8, 260, 197, 83}, "When splitting files:", nullptr,
     GroupCaption, 0},
    {make<&TFrmsplit::RadDefault>, "RadDefault", "GroupBox2", {8, 24, 179, 17}, "Use default MP3 location.", nullptr,
     Plain, 0},
    {make<&TFrmsplit::RadAsk>, "RadAsk", "GroupBox2", {8, 46, 179, 17}, "Ask me where to store the MP3.", nullptr,
     Plain, 0},
    {make<&TFrmsplit::Image3>, "Image3", "Panel1", {380, 260, 65, 42}, nullptr, nullptr, Plain, 0},
    {make<&TFrmsplit::CmdPmp3>, "CmdPmp3", "Panel1", {216, 266, 156, 23}, "Play New MP3",
     "Listen to your new MP3 that was split.", Disabled, 0},
    {make<&TFrmsplit::CmdOmp3>, "CmdOmp3", "Panel1", {216, 293, 156, 23}, "Play With Default Player",
     "Use the default player to listen to your new MP3 that was split.", Disabled, 0},
    {make<&TFrmsplit::CmdSPlay>, "CmdSPlay", "Panel1", {216, 320, 156, 23}, "Stop Playing New MP3", "Stop playing",
     Disabled, 0},

    // The bottom rows: information and leaving.
    {make<&TFrmsplit::Button3>, "Button3", nullptr, {262, 526, 112, 20}, "More Software", nullptr, Plain, 0},
    {make<&TFrmsplit::Button2>, "Button2", nullptr, {378, 526, 112, 20}, "Help", nullptr, Plain, 0},
    {make<&TFrmsplit::CmdSupport>, "CmdSupport", nullptr, {146, 549, 112, 20}, "Support", nullptr, Hidden, 0},
    {make<&TFrmsplit::CmdAbout>, "CmdAbout", nullptr, {262, 549, 112, 20}, "About", nullptr, Plain, 0},
    {make<&TFrmsplit::CmdCancel>, "CmdCancel", nullptr, {378, 549, 112, 20}, "Exit", nullptr, Plain, 0},
};

// Qt draws a scroll bar's thumb as the share of the bar that one page step
// is of the whole range. A bar whose page step is only a step size (the byte
// bars move 100 bytes per click in the track, whatever the file's size) gets
// the thumb of a bar with no page instead: the style's smallest ordinary
// thumb. Drawing, clicks and drags all measure the thumb through here.
class OrdinaryThumbStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        if (control == CC_ScrollBar) {
            if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
                QStyleOptionSlider withoutPage(*bar);
                withoutPage.pageStep = 0;
                return QProxyStyle::subControlRect(control, &withoutPage, part, widget);
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

// The keys of a focused horizontal bar, as users know them: left, up and
// Page Up move towards the start, right, down and Page Down towards the end,
// Home and End to either end. (Qt's own mapping of a horizontal scroll bar
// runs the arrow keys the other way round.)
class BarKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *bar = qobject_cast<QScrollBar *>(watched);
        if (!bar || event->type() != QEvent::KeyPress)
            return false;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
        case Qt::Key_Right:
        case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
        case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
        case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
        case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
        default: return false;
        }
        bar->triggerAction(action);
        return true;
    }
};

} // namespace

void TFrmsplit::buildControls()
{
    FormBuilder::build(*this, kRows);

    // Pictures: the pointer icon at the top; the others get it later.
    for (QLabel *image : {Image1, Image2, Image3, Image4})
        image->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(Pictures::pointer());

    // The steps of rewind and forward: whole numbers 1 to 35000, typed
    // freely and corrected when the field is left.
    for (StepField *step : {SpinEdit1, SpinEdit2}) {
        step->setRange(1, 35000);
        step->setValue(1500);
        step->setSingleStep(1);
    }

    // Scroll bars: the byte bars move by one byte per arrow click and by 100
    // in the track; the position bar by 5 either way. All start at 0 to 100.
    // They take the focus by Tab and by click, so the arrow, page, Home and
    // End keys move them as well; the order of the rows is the tab order.
    auto *barKeys = new BarKeys(this);
    for (QScrollBar *bar : {ScrollStart, ScrollEnd, ScrollBar1}) {
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(0, 100);
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->installEventFilter(barKeys);
    }
    // The byte bars' page step is a step in bytes, not a visible share of
    // the file: their thumbs keep an ordinary size.
    auto *thumbStyle = new OrdinaryThumbStyle;
    thumbStyle->setParent(this);
    for (QScrollBar *bar : {ScrollStart, ScrollEnd})
        bar->setStyle(thumbStyle);
    ScrollStart->setSingleStep(1);
    ScrollStart->setPageStep(100);
    ScrollEnd->setSingleStep(1);
    ScrollEnd->setPageStep(100);
    ScrollBar1->setSingleStep(5);
    ScrollBar1->setPageStep(5);
    ScrollBar1->setCursor(Qt::SizeHorCursor);

    // Button pictures.
    const std::pair<QPushButton *, Pictures::Glyph> glyphs[] = {
        {Cmdselect, Pictures::Glyph::Open},      {BitBtn2, Pictures::Glyph::Print},
        {CmdRewind, Pictures::Glyph::Rewind},    {CmdForward, Pictures::Glyph::Forward},
        {CmdStop, Pictures::Glyph::Stop},        {CmdPause, Pictures::Glyph::Pause},
        {CmdPlay, Pictures::Glyph::Play},        {CmdStart, Pictures::Glyph::MarkStart},
        {CmdEnd, Pictures::Glyph::MarkEnd},      {BitBtn1, Pictures::Glyph::Split},
        {CmdPmp3, Pictures::Glyph::Play},        {CmdOmp3, Pictures::Glyph::External},
        {CmdSPlay, Pictures::Glyph::Stop},       {Button3, Pictures::Glyph::Web},
        {Button2, Pictures::Glyph::Help},        {CmdSupport, Pictures::Glyph::Mail},
        {CmdAbout, Pictures::Glyph::About},      {CmdCancel, Pictures::Glyph::Exit},
    };
    for (const auto &[button, glyph] : glyphs) {
        button->setIcon(Pictures::glyph(glyph));
        button->setIconSize(QSize(12, 12));
    }
}
