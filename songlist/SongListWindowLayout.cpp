// The song list window's controls, one row each, and the loop that makes
// them: the same way the main window is built, so a control's place and
// caption are read in one table rather than in code.

#include "formkit/FormBuilder.h"
#include "formkit/Pictures.h"
#include "songlist/SongListWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// Bit flags, so one row can combine looks; buildControls tests each bit on its own.
enum Look : unsigned {
    Normal = 0,
    Wrapped = 1u << 0,
    BoldNavy = 1u << 1,
    NeverShown = 1u << 2,
};

// Makes the control of the member's type inside parent and keeps it there.
template <auto Member>
QWidget *place(TFrmPrint &window, QWidget *parent)
{
    // The member pointer is a template argument, so each instantiation is a plain function of one
    // signature, which is what lets a table row store it.
    return FormBuilder::createMember<Member>(window, parent);
}

struct ControlRow
{
    QWidget *(*make)(TFrmPrint &, QWidget *);
    const char *name;
    // Looked up by object name among the controls already made, so a group box's row must come
    // before the rows inside it.
    const char *inside; // nullptr: the window
    // Relative to the parent: EdSep at (8, 20) in GroupBox1 at (15, 97) stands at (23, 117) in the
    // window.
    QRect rect;
    // With nullptr setCaption is not called; an empty string is still passed to it.
    const char *caption;
    unsigned look;
};

const ControlRow kControls[] = {
    {place<&TFrmPrint::Label1>, "Label1", nullptr, {6, 4, 508, 32},
     "Choose a folder, then set your options and choose to print, or open as a text file. You can then email or "
     "copy and paste directly from your text file.",
     Wrapped},
    {place<&TFrmPrint::LblFolder>, "LblFolder", nullptr, {8, 39, 465, 17}, "", BoldNavy},
    {place<&TFrmPrint::BitBtn2>, "BitBtn2", nullptr, {18, 65, 154, 23}, "Choose a folder", Normal},

    {place<&TFrmPrint::GroupBox1>, "GroupBox1", nullptr, {15, 97, 250, 105}, "Song Name Separator?", Normal},
    {place<&TFrmPrint::EdSep>, "EdSep", "GroupBox1", {8, 20, 121, 22}, nullptr, Normal},
    {place<&TFrmPrint::RadUseSep>, "RadUseSep", "GroupBox1", {8, 48, 188, 17}, "Use separator above", Normal},
    {place<&TFrmPrint::RadNoSep>, "RadNoSep", "GroupBox1", {8, 72, 140, 17}, "Do not use a separator", Normal},
    {place<&TFrmPrint::BitBtn3>, "BitBtn3", "GroupBox1", {217, 13, 25, 23}, nullptr, Normal},

    {place<&TFrmPrint::GroupBox2>, "GroupBox2", nullptr, {271, 97, 250, 105}, "MP3 or everything?", Normal},
    {place<&TFrmPrint::EdExt>, "EdExt", "GroupBox2", {8, 16, 121, 22}, nullptr, Normal},
    {place<&TFrmPrint::RadUseExt>, "RadUseExt", "GroupBox2", {8, 50, 225, 17},
     "Only read files with the extension above", Normal},
    {place<&TFrmPrint::RadNoExt>, "RadNoExt", "GroupBox2", {8, 72, 217, 17}, "Read all files and ignore the extension",
     Normal},
    {place<&TFrmPrint::BitBtn5>, "BitBtn5", "GroupBox2", {217, 13, 25, 23}, nullptr, Normal},

    {place<&TFrmPrint::CmdOpen>, "CmdOpen", nullptr, {234, 214, 92, 22}, "Open Text", Normal},
    {place<&TFrmPrint::CmdPrint>, "CmdPrint", nullptr, {331, 213, 92, 22}, "Print List", Normal},
    {place<&TFrmPrint::BitBtn1>, "BitBtn1", nullptr, {427, 213, 92, 22}, "Return", Normal},

    {place<&TFrmPrint::ListFiles>, "ListFiles", nullptr, {200, 64, 121, 97}, nullptr, NeverShown},
    {place<&TFrmPrint::GroupBox3>, "GroupBox3", nullptr, {191, 32, 262, 105}, "Printer or text file?", NeverShown},
    {place<&TFrmPrint::RadPrinter>, "RadPrinter", "GroupBox3", {8, 24, 150, 17}, "Send to printer", Normal},
    {place<&TFrmPrint::RadText>, "RadText", "GroupBox3", {8, 48, 150, 17}, "Open as text file", Normal},
};

// Arial 8 point, as 11 pixels so it looks the same at any screen resolution.
QFont arial(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    // Where Arial is not installed, the font matcher then prefers another sans serif face.
    font.setStyleHint(QFont::SansSerif);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

} // namespace

// Works in passes: the window's font and colour, the controls from the table, then icons, default
// button and tab order. The later passes use the member pointers, so they must follow the loop
// that creates the controls.
void TFrmPrint::buildControls()
{
    setFont(arial(false));
    QPalette grey = palette();
    // Only the Window role changes, so the edit fields keep their own background colour.
    grey.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(grey);
    setAutoFillBackground(true);

    for (const ControlRow &row : kControls) {
        QWidget *parent = row.inside ? findChild<QWidget *>(QLatin1String(row.inside)) : this;
        Q_ASSERT_X(parent, "TFrmPrint::buildControls", row.name);
        QWidget *control = row.make(*this, parent);
        // Must be set in the same pass, because later rows find their parent by this name.
        control->setObjectName(QLatin1String(row.name));
        control->setGeometry(row.rect);
        control->setFont(arial(row.look & BoldNavy));
        if (row.caption)
            FormBuilder::setCaption(control, QString::fromUtf8(row.caption));
        // The cast gives null for other controls, so Wrapped has an effect on labels only.
        if (auto *label = qobject_cast<QLabel *>(control)) {
            label->setWordWrap(row.look & Wrapped);
            label->setAlignment(row.look & Wrapped ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (row.look & BoldNavy) {
            QPalette navy = control->palette();
            navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
            control->setPalette(navy);
        }
        // An explicitly hidden child stays hidden when the window is shown, and hides what it
        // contains: RadPrinter and RadText are Normal but never appear, as GroupBox3 is hidden.
        if (row.look & NeverShown)
            control->hide();
    }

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
    // Enter presses this button unless another auto-default button has the focus.
    BitBtn1->setDefault(true);

    // Differs from the table's order: the bottom row is walked from right to left, and the
    // controls that are never shown are left out.
    QWidget *order[] = {BitBtn2, EdSep, RadUseSep, RadNoSep, BitBtn3, EdExt, RadUseExt, RadNoExt, BitBtn5,
                        BitBtn1, CmdPrint, CmdOpen};
    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}
