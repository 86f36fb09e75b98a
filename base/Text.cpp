#include "base/Text.h"

#include <cstring>

namespace {

// Blanks and control characters: the codes up to and including the space.
constexpr bool isBlankOrControl(char32_t code)
{
    return code <= U' ';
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

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
