// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player/MediaPlayer.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

// A player for window tests where real sound is not the point. Lengths come
// from a table by file name (default: 60000 ms for any existing file); a
// file can be made to fail to open, and any operation can be made to fail.
class FakePlayer : public MediaPlayer
{
public:
    void setFileName(const QString &fileName) override { m_fileName = fileName; }
    QString fileName() const override { return m_fileName; }

    void open() override
    {
        close();
        failIf(QStringLiteral("open"));
        if (!QFileInfo::exists(m_fileName) || unplayable.contains(m_fileName))
            throw PlayerError(QStringLiteral("The file is not a playable MP3 file"));
        m_open = true;
        m_mode = Stopped;
        m_position = 0;
        m_length = lengths.value(m_fileName, 60000);
    }
    void close() override
    {
        m_open = false;
        m_mode = NotReady;
        m_position = 0;
    }
    void play() override
    {
        requireOpen();
        failIf(QStringLiteral("play"));
        if (m_position >= m_length)
            m_position = 0;
        m_mode = Playing;
    }
    void stop() override
    {
        requireOpen();
        failIf(QStringLiteral("stop"));
        m_mode = Stopped;
    }
    void pauseToggle() override
    {
        requireOpen();
        failIf(QStringLiteral("pause"));
        if (m_mode == Playing)
            m_mode = Paused;
        else if (m_mode == Paused)
            m_mode = Playing;
    }
    void resume() override
    {
        requireOpen();
        failIf(QStringLiteral("resume"));
        m_mode = Playing;
    }
    void seek(qint32 positionMs) override
    {
        requireOpen();
        failIf(QStringLiteral("seek"));
        seekTargets.append(positionMs);
        m_position = qBound(0, positionMs, m_length);
        m_mode = Stopped;
    }
    qint32 position() const override { return m_open ? m_position : 0; }
    qint32 length() const override
    {
        requireOpen();
        return m_length;
    }
    Mode mode() const override { return m_mode; }

    // Test controls.
    bool isOpen() const { return m_open; }
    // Lets ms of sound go by: a playing player moves on, and at the end of
    // the track it stops with its position at the length.
    void advance(qint32 ms)
    {
        if (m_mode != Playing)
            return;
        m_position = qint32(qMin<qint64>(qint64(m_position) + ms, m_length));
        if (m_position >= m_length)
            m_mode = Stopped;
    }
    // Puts the position where a test wants it, whatever the length says.
    void setPosition(qint32 positionMs) { m_position = positionMs; }

    QHash<QString, qint32> lengths;
    QStringList unplayable;
    QStringList failing; // operation names that raise
    QList<qint32> seekTargets; // every seek's target, as it was asked for

private:
    void requireOpen() const
    {
        if (!m_open)
            throw PlayerError(QStringLiteral("No MCI device open"));
    }
    void failIf(const QString &operation) const
    {
        if (failing.contains(operation))
            throw PlayerError(QStringLiteral("The device failed to %1").arg(operation));
    }

    QString m_fileName;
    bool m_open = false;
    Mode m_mode = NotReady;
    qint32 m_position = 0;
    qint32 m_length = 0;
};
