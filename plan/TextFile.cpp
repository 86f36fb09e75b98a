// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/TextFile.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kLargestTextFile = 1 << 20;

} // namespace

bool isTextEncoding(const QByteArray &name)
{
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

QString decodedText(const QByteArray &bytes, const QByteArray &encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (isTextEncoding(encoding))
        return QStringDecoder(encoding.constData(), QStringDecoder::Flag::Stateless)(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

namespace {

// How the letters outside ASCII of a decoded text fall: in words of their
// own, or inside words of ASCII letters (as accents do), and whether the
// words of their own are written as words are (in one case, or a capital
// and small letters).
struct LetterCount
{
    qsizetype inScript = 0;      // characters of the script asked about
    qsizetype otherNonAscii = 0; // other characters outside ASCII, CJK punctuation and full-width forms aside
    qsizetype pureWords = 0;     // words of the script's letters alone
    qsizetype mixedWords = 0;    // words of them and ASCII letters
    qsizetype wellCased = 0;     // pure words in one case, or capitalised
};

LetterCount countLetters(const QString &text, char32_t first, char32_t last, char32_t first2, char32_t last2)
{
    const auto inScript = [&](char32_t c) {
        return (c >= first && c <= last) || (first2 && c >= first2 && c <= last2);
    };
    LetterCount count;
    QString word;
    bool hasAscii = false, hasScript = false;
    const auto endWord = [&] {
        if (hasScript && hasAscii)
            ++count.mixedWords;
        if (hasScript && !hasAscii) {
            ++count.pureWords;
            const QString rest = word.mid(1);
            if (word == word.toLower() || word == word.toUpper() || (word.at(0).isUpper() && rest == rest.toLower()))
                ++count.wellCased;
        }
        word.clear();
        hasAscii = hasScript = false;
    };
    for (const char32_t c : text.toUcs4()) {
        const bool neutral = (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
        if (inScript(c))
            ++count.inScript;
        else if (c >= 0x80 && !neutral)
            ++count.otherNonAscii;
        if (!inScript(c) && !QChar::isLetter(c)) {
            endWord();
            continue;
        }
        word += QString::fromUcs4(&c, 1);
        hasAscii = hasAscii || c < 0x80;
        hasScript = hasScript || inScript(c);
    }
    endWord();
    return count;
}

// The text in an encoding, or nothing when the bytes are not text in it.
std::optional<QString> decodedAs(const QByteArray &bytes, const char *encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString likelyEncoding(const QByteArray &bytes)
{
    // Each script's letters: kana and ideographs for Japanese, Cyrillic,
    // Hangul for Korean, the ideographs for Chinese; the first that fits.
    struct Candidate
    {
        const char *name;
        char32_t first, last, first2, last2;
    };
    static constexpr Candidate kCandidates[] = {
        {"Shift_JIS", 0x3040, 0x30FF, 0x4E00, 0x9FFF},
        {"windows-1251", 0x0400, 0x04FF, 0, 0},
        {"EUC-KR", 0xAC00, 0xD7A3, 0, 0},
        {"GBK", 0x4E00, 0x9FFF, 0, 0},
    };
    for (const Candidate &candidate : kCandidates) {
        const std::optional<QString> text = decodedAs(bytes, candidate.name);
        if (!text)
            continue;
        const LetterCount count =
            countLetters(*text, candidate.first, candidate.last, candidate.first2, candidate.last2);
        // Mostly the script's characters, in words of their own that are
        // written as words are: Latin-1's accented letters read in another
        // encoding stand inside Latin words, and another script's bytes
        // read as Cyrillic mix capitals and small letters at random.
        if (count.inScript < 2 || count.inScript < 4 * count.otherNonAscii || count.pureWords <= 2 * count.mixedWords
            || count.wellCased * 5 < count.pureWords * 4)
            continue;
        // Japanese is written with kana among the ideographs; without any
        // it would be Chinese.
        if (std::string_view(candidate.name) == "Shift_JIS"
            && std::none_of(text->cbegin(), text->cend(), [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x30FF; }))
            continue;
        return QString::fromLatin1(candidate.name);
    }
    // Latin-1 reads all of windows-1252 but what it puts at 0x80-0x9F
    // (quotes, dashes, the euro sign): control characters in Latin-1.
    for (const char c : bytes) {
        if (uchar(c) >= 0x80 && uchar(c) <= 0x9F && decodedAs(bytes, "windows-1252"))
            return QStringLiteral("windows-1252");
    }
    return QString();
}

TextLines textLines(const QByteArray &bytes, const QByteArray &encoding, const QString &kind)
{
    TextLines result;
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0')) {
        result.problem = QStringLiteral("this is not a %1: it holds binary data").arg(kind);
        return result;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QString text = decodedText(bytes, encoding);
    result.lines = text.split(lineEnd);
    result.readAsLatin1 = !utf16 && !bytes.startsWith("\xEF\xBB\xBF") && !isTextEncoding(encoding)
                          && text != QString::fromUtf8(bytes);
    if (result.readAsLatin1)
        result.looksLike = likelyEncoding(bytes);
    return result;
}

QString readSmallTextFile(const QString &path, QByteArray *bytes, const QString &kind)
{
    bytes->clear();
    FileDescriptor fd(FileDescriptor::openForReading(path));
    if (!fd.isOpen())
        return systemErrorText(errno);
    struct stat info = {};
    if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode))
        return systemErrorText(EISDIR);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemErrorText(errno);
        if (got == 0)
            break;
        bytes->append(buffer, got);
        if (bytes->size() > kLargestTextFile) {
            bytes->clear();
            return QStringLiteral("this is not a %1: it is larger than 1 MiB").arg(kind);
        }
    }
    return QString();
}

QString lineProblem(int line, const QString &text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

