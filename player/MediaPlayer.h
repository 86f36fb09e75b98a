// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AppError.h"

#include <QString>
#include <QtGlobal>

// The error a player raises: "No MCI device open" when an operation needs an
// open file and none is open, or a text of ours saying why a file could not
// be opened or played.
class PlayerError : public AppError
{
public:
    using AppError::AppError;
};

// One built-in audio player. The main window holds two: one for the source
// and one for the preview of a new segment. Positions and lengths are
// milliseconds. Every operation returns within a few milliseconds, except
// open, which reads the whole file once to learn its exact length.
class MediaPlayer
{
public:
    // The player's state, numbered as callers compare it.
    enum Mode {
        NotReady = 0, // nothing is open
        Stopped = 1,
        Playing = 2,
        Recording = 3,
        Seeking = 4,
        Paused = 5,
        Open = 6,
    };

    virtual ~MediaPlayer() = default;

    // Names the file for the next open.
    virtual void setFileName(const QString &fileName) = 0;
    virtual QString fileName() const = 0;

    // Opens the named file, closing an open one first. When it returns, the
    // player is stopped at 0 and length() is exact. Raises PlayerError when
    // the file holds no playable MPEG audio; the player then holds nothing.
    virtual void open() = 0;
    // Closes the open file; does nothing when none is open. Never raises.
    virtual void close() = 0;

    // Starts sounding from the current position and returns at once; from
    // the start when the position equals the length.
    virtual void play() = 0;
    // Stops; the position stays where the sound stopped.
    virtual void stop() = 0;
    // Playing: pause. Paused: resume. Otherwise nothing.
    virtual void pauseToggle() = 0;
    // Goes on from a pause (plays when not paused).
    virtual void resume() = 0;
    // Leaves the player stopped at the target; a target outside the track is
    // held to 0 or to the length.
    virtual void seek(qint32 positionMs) = 0;

    // What has really been heard so far. Never raises; 0 when nothing is open.
    virtual qint32 position() const = 0;
    // The exact length of the open file.
    virtual qint32 length() const = 0;
    // Never raises; NotReady while nothing is open.
    virtual Mode mode() const = 0;

    // play, stop, pauseToggle, resume, seek and length raise
    // PlayerError("No MCI device open") when nothing is open.
};
