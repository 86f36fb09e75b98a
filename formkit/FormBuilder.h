#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <type_traits>

// Pieces shared by the windows that are built from a table of controls, one
// row per control: each row names a factory made by createMember, and the
// window's builder loop places and labels what it returns.
namespace FormBuilder {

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

// Puts a row's text where the control shows it: a label's text (plain text,
// never read as markup), a button's caption, a group's title.
inline void setCaption(QWidget *control, const QString &text)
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

} // namespace FormBuilder
