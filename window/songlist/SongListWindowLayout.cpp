// SPDX-License-Identifier: GPL-3.0-or-later
// The song list window's controls, one row each, and the loop that makes
// them: the same way the main window is built, so a control's place and
// caption are read in one table rather than in code.

#include "window/formkit/FormBuilder.h"
#include "window/formkit/Pictures.h"
#include "window/songlist/SongListWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

using namespace FormBuilder;

// Makes the control of the member's type inside parent and keeps it there.
template <auto Member>
constexpr auto place = FormBuilder::createMember<Member, TFrmPrint>;

// A row gives the maker, the object name, the parent's name (null for the window itself), the
// place as x, y, width and height, the caption and the style. Places count from the parent's
// corner: RadUseSep at 8, 48 inside GroupBox1 at 15, 97 lands at 23, 145 in the window. Each group
// box comes before the rows that name it. Sharing a group box is also what makes a pair of radio
// buttons exclusive. RadPrinter and RadText are Plain, yet stay unseen because their parent
// GroupBox3 is hidden.
const FormBuilder::Row<TFrmPrint> kControls[] = {
    {place<&TFrmPrint::Label1>, "Label1", nullptr, {6, 4, 508, 32},
     "Choose a folder, then set your options and choose to print, or open as a text file. You can then email or "
     "copy and paste directly from your text file.", nullptr, WordWrap, 0},
    {place<&TFrmPrint::LblFolder>, "LblFolder", nullptr, {8, 39, 465, 17}, "", nullptr, Bold | NavyText, 0},
    {place<&TFrmPrint::BitBtn2>, "BitBtn2", nullptr, {18, 65, 154, 23}, "Choose a folder", nullptr, Plain, 0},

    {place<&TFrmPrint::GroupBox1>, "GroupBox1", nullptr, {15, 97, 250, 105}, "Song Name Separator?", nullptr, Plain, 0},
    {place<&TFrmPrint::EdSep>, "EdSep", "GroupBox1", {8, 20, 121, 22}, nullptr, nullptr, Plain, 0},
    {place<&TFrmPrint::RadUseSep>, "RadUseSep", "GroupBox1", {8, 48, 188, 17}, "Use separator above", nullptr, Plain, 0},
    {place<&TFrmPrint::RadNoSep>, "RadNoSep", "GroupBox1", {8, 72, 140, 17}, "Do not use a separator", nullptr, Plain, 0},
    {place<&TFrmPrint::BitBtn3>, "BitBtn3", "GroupBox1", {217, 13, 25, 23}, nullptr, nullptr, Plain, 0},

    {place<&TFrmPrint::GroupBox2>, "GroupBox2", nullptr, {271, 97, 250, 105}, "MP3 or everything?", nullptr, Plain, 0},
    {place<&TFrmPrint::EdExt>, "EdExt", "GroupBox2", {8, 16, 121, 22}, nullptr, nullptr, Plain, 0},
    {place<&TFrmPrint::RadUseExt>, "RadUseExt", "GroupBox2", {8, 50, 225, 17},
     "Only read files with the extension above", nullptr, Plain, 0},
    {place<&TFrmPrint::RadNoExt>, "RadNoExt", "GroupBox2", {8, 72, 217, 17}, "Read all files and ignore the extension", nullptr, Plain, 0},
    {place<&TFrmPrint::BitBtn5>, "BitBtn5", "GroupBox2", {217, 13, 25, 23}, nullptr, nullptr, Plain, 0},

    {place<&TFrmPrint::CmdOpen>, "CmdOpen", nullptr, {234, 214, 92, 22}, "Open Text", nullptr, Plain, 0},
    {place<&TFrmPrint::CmdPrint>, "CmdPrint", nullptr, {331, 213, 92, 22}, "Print List", nullptr, Plain, 0},
    {place<&TFrmPrint::BitBtn1>, "BitBtn1", nullptr, {427, 213, 92, 22}, "Return", nullptr, Plain, 0},

    {place<&TFrmPrint::ListFiles>, "ListFiles", nullptr, {200, 64, 121, 97}, nullptr, nullptr, Hidden, 0},
    {place<&TFrmPrint::GroupBox3>, "GroupBox3", nullptr, {191, 32, 262, 105}, "Printer or text file?", nullptr, Hidden, 0},
    {place<&TFrmPrint::RadPrinter>, "RadPrinter", "GroupBox3", {8, 24, 150, 17}, "Send to printer", nullptr, Plain, 0},
    {place<&TFrmPrint::RadText>, "RadText", "GroupBox3", {8, 48, 150, 17}, "Open as text file", nullptr, Plain, 0},
};

} // namespace

void TFrmPrint::buildControls()
{
    // Has to run first: it fills the member pointers, and the picture table below copies their
    // values, which would otherwise still be null.
    FormBuilder::build(*this, kControls);

    // Icons are set here because the table rows hold only text and places. BitBtn3 and BitBtn5
    // have no caption, so the picture is all that marks them.
    const std::pair<QPushButton *, QIcon> pictures[] = {
        {BitBtn2, Pictures::glyph(Pictures::Glyph::Open)},
        {BitBtn3, Pictures::glyph(Pictures::Glyph::About)},
        {BitBtn5, Pictures::glyph(Pictures::Glyph::About)},
        {CmdOpen, Pictures::glyph(Pictures::Glyph::External)},
        {CmdPrint, Pictures::glyph(Pictures::Glyph::Print)},
        {BitBtn1, QApplication::style()->standardIcon(QStyle::SP_DialogOkButton)},
    };
    for (const auto &[button, picture] : pictures) {
        button->setIcon(picture);
        button->setIconSize(QSize(12, 12));
    }
    // Pressing Enter in one of the text fields therefore closes the window instead of starting a
    // print.
    BitBtn1->setDefault(true);

    // Tab runs through the separator group, then the extension group, then the bottom buttons from
    // right to left, starting at "Return". The hidden controls are left out. A control added to
    // the table needs a place here as well.
    QWidget *order[] = {BitBtn2, EdSep, RadUseSep, RadNoSep, BitBtn3, EdExt, RadUseExt, RadNoExt, BitBtn5,
                        BitBtn1, CmdPrint, CmdOpen};
    // Each call places one control directly after the one before it, so the pairs must be linked
    // from front to back. Starting at 1 gives i - 1 a valid partner: the first call links BitBtn2
    // to EdSep, the next EdSep to RadUseSep, and twelve controls take eleven calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}
