// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

#include <QList>

#include <cstring>

namespace {

// Blanks and control characters: the codes up to and including the space.
constexpr bool isBlankOrControl(char32_t code)
{
    return code <= U' ';
}

// The codes that stand for a byte that is not part of UTF-8: 0xDC00 plus
// the byte, which is always 0x80 or more.
constexpr char16_t kFirstByteCode = 0xDC80;
constexpr char16_t kLastByteCode = 0xDCFF;

constexpr bool isByteCode(char16_t code)
{
    return code >= kFirstByteCode && code <= kLastByteCode;
}

// The length of the well-formed UTF-8 sequence at p[0], at most n bytes
// long, and its code point; 0 when none starts there (a stray continuation
// byte, an overlong form, a surrogate, a code past U+10FFFF, a cut-off
// sequence).
int utf8Sequence(const uchar *p, qsizetype n, char32_t &code)
{
    const uchar lead = p[0];
    int length = 0;
    uchar low = 0x80;  // the range of the second byte, narrower after some
    uchar high = 0xBF; // leads so that each code has one form only
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = p[k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// Calls found(i) for each position i of the text that holds a kept byte. A
// pair of surrogates is one character, never a kept byte.
template<typename Found>
void forEachKeptByte(QStringView text, Found found)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (isByteCode(code))
            found(i);
    }
}

constexpr char32_t codeOf(QChar c)
{
    return c.unicode();
}

constexpr char32_t codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

// The bounds of text without such characters at either end.
template<typename View>
View trimmedView(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(codeOf(text[begin])))
        ++begin;
    while (end > begin && isBlankOrControl(codeOf(text[end - 1])))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString trimBlanks(QStringView text)
{
    return trimmedView(text).toString();
}

QByteArray trimBlanks(QByteArrayView text)
{
    return trimmedView(text).toByteArray();
}

QString wrapWords(QStringView text, qsizetype width)
{
    QString out;
    bool firstLine = true;
    for (const QStringView line : text.split(u'\n')) {
        if (!firstLine)
            out += u'\n';
        firstLine = false;
        qsizetype lineLength = 0;
        for (const QStringView word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (lineLength > 0 && lineLength + 1 + word.size() > width) {
                out += u'\n';
                lineLength = 0;
            } else if (lineLength > 0) {
                out += u' ';
                ++lineLength;
            }
            out += word;
            lineLength += word.size();
        }
    }
    return out;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fromNameBytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            text += QChar(char16_t(p[i]));
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = utf8Sequence(p + i, n - i, code);
        if (length == 0) {
            text += QChar(char16_t(0xDC00 + p[i]));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray nameBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Runs of ordinary text go to UTF-8 whole.
    qsizetype runStart = 0;
    forEachKeptByte(text, [&](qsizetype at) {
        bytes += text.sliced(runStart, at - runStart).toUtf8();
        bytes += char(text[at].unicode() - 0xDC00);
        runStart = at + 1;
    });
    bytes += text.sliced(runStart).toUtf8();
    return bytes;
}

bool holdsNameBytes(QStringView text)
{
    bool found = false;
    forEachKeptByte(text, [&](qsizetype) { found = true; });
    return found;
}

QString readableName(QStringView text)
{
    QString shown;
    qsizetype runStart = 0;
    forEachKeptByte(text, [&](qsizetype at) {
        shown += text.sliced(runStart, at - runStart);
        shown += QStringLiteral("\\x") + QString::number(text[at].unicode() - 0xDC00, 16).toUpper();
        runStart = at + 1;
    });
    shown += text.sliced(runStart);
    return shown;
}

QString listOfNames(const QStringList &names)
{
    constexpr qsizetype kShown = 10;
    QString text;
    const qsizetype shown = qMin(names.size(), kShown);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            text += i + 1 == shown && names.size() <= kShown ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += names[i];
    }
    if (names.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return text;
}
