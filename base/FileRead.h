// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Reading a file at a place, the one way: every read goes on after an
// interruption (EINTR) and after a short read, until it has what was asked
// or the file ends.

// Up to n bytes at pos into data: the count read, fewer than n where the
// file ends or a read fails after some bytes (the bytes before a failing
// place are still read; a read from that place then fails), or -1 with
// errno set when the first read fails.
qint64 readUpTo(int fd, qint64 pos, void *data, qint64 n);

// All n bytes at pos into data: 0, the errno value of a read that failed,
// or ReadEnded when the file ends before them.
constexpr int ReadEnded = -1;
int readAll(int fd, qint64 pos, void *data, qint64 n);
