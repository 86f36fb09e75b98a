// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <type_traits>

// The one builder of the program's windows. Each window is a table of
// controls, one row per control (what it is, its name, where it sits, what
// it says, how it looks); build() turns the rows into widgets, so no window
// places or dresses a control by hand, and all windows look alike.
namespace FormBuilder {

// How a control looks, as flags of a row.
enum Look : unsigned {
    Plain = 0,
    Bold = 1u << 0,
    Underline = 1u << 1,
    Mono = 1u << 2,       // Courier New instead of Arial
    Large = 1u << 3,      // 12 px instead of 11 (9 points)
    Larger = 1u << 4,     // 13 px (10 points)
    WordWrap = 1u << 5,   // a label whose text runs over several lines
    Hidden = 1u << 6,     // not visible at start
    Disabled = 1u << 7,   // not enabled at start
    Lowered = 1u << 8,    // a panel with a lowered inner bevel
    Raised = 1u << 9,     // a panel with a raised bevel
    NavyText = 1u << 10,  // navy text
    BelowCaption = 1u << 11, // a group whose controls stand below its caption as the style draws it
    GroupCaption = Bold | Large,
};

// The grey of every window's background.
constexpr QRgb kWindowGrey = qRgb(224, 224, 224);

// A control of window type Form.
template <typename Form>
struct Row
{
    QWidget *(*create)(Form &, QWidget *parent);
    const char *name;
    const char *parent; // nullptr: the window itself
    QRect place;
    const char *text;   // nullptr: none
    const char *hint;   // the tooltip; nullptr: none
    unsigned look;
    QRgb background;    // 0: the parent's
};

// Creates the control of the member's type under parent and stores it in
// the member, so a row can say which member it fills.
template <auto Member, typename Form>
QWidget *createMember(Form &form, QWidget *parent)
{
    using Pointer = std::remove_reference_t<decltype(form.*Member)>;
    auto *control = new std::remove_pointer_t<Pointer>(parent);
    form.*Member = control;
    return control;
}

// The font of a look: Arial or Courier New at a fixed pixel height, so the
// fixed layout looks the same at any screen resolution.
QFont font(unsigned look);

// Puts a text where the control shows it: a label's text (plain text, never
// read as markup: labels show names from outside), a button's caption, a
// group's title.
void setCaption(QWidget *control, const QString &text);

// The window itself: the program's font and its grey background.
void dressWindow(QWidget &window);

// Names, places and dresses one control made for a row.
void dressControl(QWidget *control, const char *name, const QRect &place, const char *text, const char *hint,
                  unsigned look, QRgb background);

// Moves the controls of a group down, all by the same amount, so that the
// highest of them stands below the group's caption and frame line as the
// style draws them (a table's places allow for a caption no taller than its
// font); the controls keep their places to one another. Nothing moves when
// the highest already stands below them.
void placeBelowCaption(QWidget *group);

// Makes every row's control, in the order of the rows (which is also the
// tab order unless the window sets its own). A row's parent is a control of
// an earlier row.
template <typename Form, std::size_t N>
void build(Form &form, const Row<Form> (&rows)[N])
{
    dressWindow(form);
    for (const Row<Form> &row : rows) {
        QWidget *parent = row.parent ? form.template findChild<QWidget *>(QLatin1String(row.parent)) : &form;
        Q_ASSERT_X(parent, "FormBuilder::build", row.name);
        dressControl(row.create(form, parent), row.name, row.place, row.text, row.hint, row.look, row.background);
    }
    for (const Row<Form> &row : rows) {
        if (row.look & BelowCaption)
            placeBelowCaption(form.template findChild<QWidget *>(QLatin1String(row.name)));
    }
}

// Puts a top-level window in the middle of its screen's available area, the
// frame included, with its title bar kept on the screen. A window that may
// be resized and does not fit the area with its frame is made smaller
// first. Called as the window is shown; through its first placement by the
// window manager, and whenever the window manager states the frame's
// extent, the frame is then held inside the area (see heldInsideArea),
// until the user first clicks or types in it.
void centreOnScreen(QWidget &window);

} // namespace FormBuilder
