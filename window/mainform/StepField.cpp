// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/mainform/StepField.h"

#include <algorithm>

namespace {

// A sign (optional) followed by digits (none or more): what may be typed.
bool isSignAndDigits(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

StepField::StepField(QWidget *parent)
    : QSpinBox(parent)
{
    // The correction itself is fixup's; a text that is no number is not put
    // back to the value before it.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

qint32 StepField::valueOf(const QString &text, qint32 minimum, qint32 maximum)
{
    const QString trimmed = text.trimmed();
    if (!isSignAndDigits(trimmed))
        return minimum;
    const bool negative = trimmed.startsWith(u'-');
    const qsizetype first = trimmed.startsWith(u'+') || negative ? 1 : 0;
    if (first == trimmed.size())
        return minimum;
    // However many digits: past the maximum it stays the maximum.
    qint64 magnitude = 0;
    for (qsizetype i = first; i < trimmed.size() && magnitude <= maximum; ++i)
        magnitude = magnitude * 10 + (trimmed[i].unicode() - u'0');
    return qint32(std::clamp<qint64>(negative ? -magnitude : magnitude, minimum, maximum));
}

QValidator::State StepField::validate(QString &input, int &) const
{
    if (!isSignAndDigits(input))
        return QValidator::Invalid;
    // Typed as it is; a text the value cannot be read from as typed waits
    // for fixup when the field is left.
    bool ok = false;
    const int value = input.toInt(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void StepField::fixup(QString &input) const
{
    input = QString::number(valueOf(input, minimum(), maximum()));
}

int StepField::valueFromText(const QString &text) const
{
    return valueOf(text, minimum(), maximum());
}
