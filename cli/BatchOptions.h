// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <utility>
#include <vector>

// The options of the work without a window: the one table from which the
// options are parsed, --help is written, and a command line is told apart
// from one for the window.

// One option of the work without a window.
struct BatchOption
{
    enum class Role {
        Work,         // asks for a kind of work
        WorkOnSource, // asks for a kind of work on one SOURCE file
        WorkOnSources, // asks for a kind of work on each of one or more SOURCE files
        WorkOnSourceIfGiven, // the same, where the work can also find its SOURCE itself
        Modifier,     // changes the work of the options named in worksWith
    };
    const char *name;      // without the leading "--"
    const char *valueName; // the value it takes, as --help names it; nullptr for a switch
    Role role;
    const char *worksWith; // a modifier's works, their names separated by blanks
    const char *excludes;  // an option that cannot be used together with this one, or nullptr
    const char *help;      // its lines in --help, "\n" between them
    // What the manual page and the help page say of it, in full (its --help
    // text when nullptr): sentences, with <i>VALUE</i> for what the user
    // puts in and <b>text</b> for what is typed as it stands.
    const char *more;
    bool repeatable = false; // may be given more than once, each value counting
};

// A group of the options as the manual page and the help page list them:
// from the option named `first` to the next group, under `heading`, after
// `intro` (marked up as BatchOption::more; none when nullptr).
struct OptionGroup
{
    const char *first;
    const char *heading;
    const char *intro;
};

// Every option of the work without a window, in the order --help lists
// them.
std::span<const BatchOption> batchOptions();

// The groups of the options above, in their order.
std::span<const OptionGroup> optionGroups();

// "--NAME VALUE" as --help shows the option.
QString spelledOption(const BatchOption &option);

// One usage of the work without a window, as --help and the manual page's
// synopsis show it: the work, what it takes as SOURCE ("SOURCE",
// "SOURCE...", "[SOURCE]" or nothing), then the options that go with it,
// its own first, each with the one it cannot be used with (or nullptr).
struct BatchUsage
{
    const BatchOption *work;
    QString source;
    std::vector<std::pair<const BatchOption *, const BatchOption *>> options;
};
std::vector<BatchUsage> batchUsages();

// The options above, for the program's --help.
QString batchHelpText();

// Whether the arguments (the first one names the program) ask for work
// without a window: one of them, before any "--", is an option of the table
// ("--NAME" or "--NAME=VALUE"). Everything else goes to the window.
bool requestsBatch(const QStringList &arguments);

// The option of that name (without the leading "--"), or nullptr.
const BatchOption *findOption(QStringView name);

// The option's name, without the leading "--".
QString nameOf(const BatchOption &option);

// The names of the works a modifier changes; none for a work.
QStringList worksOf(const BatchOption &option);
