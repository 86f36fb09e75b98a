// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>

// The title of the program: the caption of plain message boxes and of the
// report of uncaught errors.
inline const QString kAppTitle = QStringLiteral("MP3 Parvane");

// An error that ends the command in which it happens and reaches the error
// guard, which shows its text to the user. Every error the program raises
// itself is an AppError (or derives from one), so its text is ours.
class AppError : public std::exception
{
public:
    explicit AppError(QString text)
        : m_text(std::move(text)), m_utf8(m_text.toUtf8())
    {
    }

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
