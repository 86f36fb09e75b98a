// SPDX-License-Identifier: GPL-3.0-or-later
// The about window, built from its table of controls.

#include "window/info/AboutWindow.h"

#include "window/formkit/FormBuilder.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace FormBuilder;

template <auto Member>
constexpr auto member = FormBuilder::createMember<Member, TFrmabout2>;

// The notice in a typewriter face at 10 points, the disclaimer's caption at
// 10 points, its text below the caption as the style draws it, and the
// button at 9.
constexpr unsigned kNotice = Mono | Larger | WordWrap;
constexpr unsigned kCaption = Larger | BelowCaption;
constexpr unsigned kButton = Large;

// "Version 2.14" is the version the program reports everywhere; the
// disclaimer's first sentence runs on from Label2 into Label3.
const FormBuilder::Row<TFrmabout2> kControls[] = {
    {member<&TFrmabout2::GroupBox1>, "GroupBox1", nullptr, {8, 16, 537, 273}, "", nullptr, Plain, 0},
    {member<&TFrmabout2::Label1>, "Label1", "GroupBox1", {24, 24, 385, 33},
     "MP3 Parvane, Version " PARVANE_VERSION ": cuts a piece out of an MP3 file, byte for byte.", nullptr, kNotice, 0},
    {member<&TFrmabout2::GroupBox2>, "GroupBox2", "GroupBox1", {20, 64, 501, 193}, "Disclaimer", nullptr, kCaption, 0},
    {member<&TFrmabout2::Label2>, "Label2", "GroupBox2", {12, 16, 477, 65},
     "This program is provided as it is, without warranty of any kind, express or implied, including any "
     "warranty that it is fit for a particular purpose, and in no event shall its maker",
     nullptr, kNotice, 0},
    {member<&TFrmabout2::Label3>, "Label3", "GroupBox2", {12, 63, 477, 57},
     "be liable for any loss or damage that comes from using it.", nullptr, kNotice, 0},
    {member<&TFrmabout2::Label4>, "Label4", "GroupBox2", {12, 116, 469, 52},
     "The program never changes the file you split, but please keep a copy of your music all the same.",
     nullptr, kNotice, 0},
    {member<&TFrmabout2::Button1>, "Button1", nullptr, {468, 300, 75, 25}, "Return", nullptr, kButton, 0},
};

} // namespace

TFrmabout2::TFrmabout2(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Frmabout2"));
    setFixedSize(559, 336);
    FormBuilder::build(*this, kControls);
    connect(Button1, &QPushButton::clicked, this, &TFrmabout2::Button1Click);
}

void TFrmabout2::Button1Click()
{
    accept();
}

void TFrmabout2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // On the screen's centre, not over the main window.
    FormBuilder::centreOnScreen(*this);
}
