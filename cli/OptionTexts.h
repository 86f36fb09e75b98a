// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The texts about the options that the build makes from the one table of
// them (BatchOptions, with the program's own, programOptions), as --help is
// made from it: the manual page's SYNOPSIS and OPTIONS, the help page's
// list and the words the bash completion offers. So no text about an
// option is written twice, and none can say otherwise than --help.

// The manual page's synopsis, in troff: the window's, each usage that
// --help shows, --help and --version.
QString manualSynopsis();

// The manual page's OPTIONS section, in troff, without its heading: each
// option under its group, with its full text.
QString manualOptions();

// The help page's list of the options, in HTML: each group with its
// heading, each option with its full text.
QString helpPageOptions();

// Every option --help lists, as the completion offers them: blanks
// between.
QString completionWords();

// The template of a text with its marks filled: "@SYNOPSIS@" and
// "@OPTIONS@" for the manual page ("manual"), "@OPTIONS@" for the help page
// ("help-page"), "@OPTIONS@" for the completion ("completion"); and
// "@PROJECT_VERSION@" by `version` in each. Nothing for another kind or a
// template without its marks.
std::optional<QString> fillTemplate(const QString &kind, QString text, const QString &version);
