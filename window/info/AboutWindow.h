// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// The about window: the program's version and a short disclaimer, in a
// window without border or title bar, centred on the screen. It is created
// for one showing and destroyed after it; "Return" closes it.
class TFrmabout2 : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmabout2(QWidget *owner = nullptr);

    // "Return": closes the window.
    void Button1Click();

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
};
