// SPDX-License-Identifier: GPL-3.0-or-later
// Run by the build: fills a template (the manual page, the help page, the
// bash completion) with what the option table says of the options.
//
//     parvane_option_texts KIND TEMPLATE OUTPUT VERSION

#include "cli/OptionTexts.h"
#include "base/OutputFile.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fputs("usage: parvane_option_texts manual|help-page|completion TEMPLATE OUTPUT VERSION\n", stderr);
        return 2;
    }
    QFile in(QFile::decodeName(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "parvane_option_texts: cannot read %s: %s\n", argv[2], qPrintable(in.errorString()));
        return 1;
    }
    const std::optional<QString> text = fillTemplate(QString::fromLatin1(argv[1]), QString::fromUtf8(in.readAll()),
                                                     QString::fromLatin1(argv[4]));
    if (!text) {
        std::fprintf(stderr, "parvane_option_texts: %s is not a template of a %s with its marks\n", argv[2], argv[1]);
        return 1;
    }
    OutputFile out(QFile::decodeName(argv[3]));
    int error = out.open();
    if (error == 0)
        error = out.write(text->toUtf8());
    if (error == 0)
        error = out.commit();
    if (error != 0) {
        std::fprintf(stderr, "parvane_option_texts: cannot write %s: %s\n", argv[3], std::strerror(error));
        return 1;
    }
    return 0;
}
