// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures, drawn in code so they are crisp at any scale and
// need no image files: the pointer that stands beside the next step, the
// window icon and the small pictures on the buttons.
namespace Pictures {

enum class Glyph {
    Open, Print, Play, Pause, Stop, Rewind, Forward, MarkStart, MarkEnd,
    Split, External, Web, Help, Mail, About, Exit,
};

// A hand pointing left, at the control it stands beside.
QPixmap pointer();
// The window icon: a butterfly over a wave.
QIcon windowIcon();
// The window icon painted at size by size pixels, for the desktop's icon
// theme; desktop/mp3parvane.svg in info/ is the same drawing.
QImage windowIconImage(int size);
// A small button picture; drawn when it is first shown, not when made.
QIcon glyph(Glyph which);

} // namespace Pictures
