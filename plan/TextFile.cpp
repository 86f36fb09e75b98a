// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/TextFile.h"

#include "base/FileDescriptor.h"
#include "base/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kLargestTextFile = 1 << 20;

} // namespace

bool isTextEncoding(const QByteArray &name)
{
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

namespace {

// Windows-1252 at 0x80-0x9F, where Latin-1 has control characters; the five
// bytes it leaves free keep their Latin-1 meaning, so every byte reads as
// one character and back.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The encodings whose text a wide encoding's NUL bytes belong to.
bool isWideEncoding(const QByteArray &name)
{
    const QByteArray upper = name.toUpper();
    return upper.startsWith("UTF-16") || upper.startsWith("UTF16") || upper.startsWith("UTF-32")
           || upper.startsWith("UTF32") || upper.startsWith("UCS-2") || upper.startsWith("UCS-4");
}

// The byte-order mark a text starts with, and its encoding; UTF-32's
// before UTF-16's, whose mark begins it.
struct ByteOrderMark
{
    const char *bytes;
    qsizetype size;
    QStringDecoder::Encoding encoding;
};
constexpr ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", 3, QStringDecoder::Utf8},
    {"\xFF\xFE\x00\x00", 4, QStringDecoder::Utf32LE},
    {"\x00\x00\xFE\xFF", 4, QStringDecoder::Utf32BE},
    {"\xFF\xFE", 2, QStringDecoder::Utf16LE},
    {"\xFE\xFF", 2, QStringDecoder::Utf16BE},
};

const ByteOrderMark *markOf(const QByteArray &bytes)
{
    for (const ByteOrderMark &mark : kMarks) {
        if (bytes.startsWith(QByteArrayView(mark.bytes, mark.size)))
            return &mark;
    }
    return nullptr;
}

// For bytes with NULs: the wide encoding they look like, a text mostly of
// ASCII in UTF-16 or UTF-32 without a byte-order mark (the byte after, or
// before, each ASCII character NUL; in UTF-32 the two high bytes of every
// character), else empty.
QString wideEncodingOf(const QByteArray &bytes)
{
    for (const int width : {4, 2}) {
        for (const bool little : {true, false}) {
            qsizetype units = 0, ascii = 0;
            bool fits = bytes.size() % width == 0;
            for (qsizetype at = 0; fits && at + width <= bytes.size(); at += width, ++units) {
                // The unit's bytes from the lowest to the highest.
                const auto byte = [&](int k) { return uchar(bytes[at + (little ? k : width - 1 - k)]); };
                if (width == 4)
                    fits = byte(2) == 0 && byte(3) == 0;
                ascii += byte(0) != 0 && byte(0) < 0x80 && byte(1) == 0 ? 1 : 0;
            }
            if (fits && units >= 4 && ascii * 10 >= units * 6)
                return QStringLiteral("UTF-%1%2").arg(width * 8).arg(little ? QStringLiteral("LE") : QStringLiteral("BE"));
        }
    }
    return QString();
}

} // namespace

QString windows1252Text(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            c = QChar(kWindows1252High[c.unicode() - 0x80]);
    }
    return text;
}

QByteArray windows1252Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x100) {
            bytes += char(c.unicode());
            continue;
        }
        const char16_t *high = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), c.unicode());
        bytes += high == std::end(kWindows1252High) ? '?' : char(0x80 + (high - std::begin(kWindows1252High)));
    }
    return bytes;
}

QString decodedText(const QByteArray &bytes, const QByteArray &encoding)
{
    if (const ByteOrderMark *mark = markOf(bytes))
        return QStringDecoder(mark->encoding)(bytes.mid(mark->size));
    if (isTextEncoding(encoding))
        return QStringDecoder(encoding.constData(), QStringDecoder::Flag::Stateless)(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? windows1252Text(bytes) : text;
}

QString likelyEncoding(const QByteArray &bytes)
{
    // uchardet, the detector that Firefox's came from, guesses from the
    // bytes as a whole. What it takes for Latin-1 or Windows-1252 (or
    // plain ASCII) is how the text was read already: nothing to say.
    const uchardet_t detector = uchardet_new();
    if (!detector)
        return QString();
    QByteArray name;
    if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        name = QByteArray(uchardet_get_charset(detector)).toUpper();
    }
    uchardet_delete(detector);
    static const QList<QByteArray> asRead = {"", "ASCII", "UTF-8", "ISO-8859-1", "WINDOWS-1252", "ISO-8859-15"};
    if (asRead.contains(name))
        return QString();
    // The names as they are usually written, where those differ.
    static const QHash<QByteArray, QString> spelled = {
        {"SHIFT_JIS", QStringLiteral("Shift_JIS")},
        {"BIG5", QStringLiteral("Big5")},
        {"MAC-CYRILLIC", QStringLiteral("x-mac-cyrillic")},
        {"UHC", QStringLiteral("windows-949")}, // EUC-KR and the Korean letters it lacks
    };
    QString guess = spelled.value(name);
    if (guess.isEmpty())
        guess = name.startsWith("WINDOWS-") ? QString::fromLatin1(name).toLower() : QString::fromLatin1(name);
    // Only a name that can be given back with --cue-encoding.
    return isTextEncoding(guess.toLatin1()) ? guess : QString();
}

TextLines textLines(const QByteArray &bytes, const QByteArray &encoding, const QString &kind)
{
    TextLines result;
    const ByteOrderMark *mark = markOf(bytes);
    const bool wide = (mark && mark->encoding != QStringDecoder::Utf8) || (!mark && isWideEncoding(encoding));
    if (!wide && bytes.contains('\0')) {
        result.problem = QStringLiteral("this is not a %1: it holds binary data").arg(kind);
        if (const QString wideName = wideEncodingOf(bytes); !wideName.isEmpty())
            result.problem += QStringLiteral(" (if it is text in %1 without a byte-order mark, give --cue-encoding "
                                             "%1)").arg(wideName);
        return result;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QString text = decodedText(bytes, encoding);
    // A NUL in a wide text would end every message that quotes its line.
    text.replace(QChar(u'\0'), QChar(u'\uFFFD'));
    result.lines = text.split(lineEnd);
    result.readAsLatin1 = !mark && !isTextEncoding(encoding) && text != QString::fromUtf8(bytes);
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

