// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

// A spin field for a step: whole numbers from its minimum to its maximum.
// What the user types is taken as it is typed, also a number beyond the
// limits, a lone sign or nothing at all; when the field loses the focus (or
// Enter is pressed) the text is corrected: a number beyond a limit becomes
// that limit, a text that is no number becomes the minimum. Its arrows
// never leave the limits. Only signs and digits can be typed.
class StepField : public QSpinBox
{
    Q_OBJECT

public:
    explicit StepField(QWidget *parent = nullptr);

    // The value of a field's text: the whole number it reads as, held to
    // minimum..maximum; the minimum when it does not read as one (empty, a
    // lone sign).
    static qint32 valueOf(const QString &text, qint32 minimum, qint32 maximum);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    int valueFromText(const QString &text) const override;
};
