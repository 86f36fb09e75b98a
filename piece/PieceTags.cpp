// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/PieceTags.h"

#include "base/Text.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apetag.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

namespace {

TagLib::String taglibString(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

void setTextFrame(TagLib::ID3v2::Tag &tag, const char *id, const QString &text)
{
    tag.removeFrames(id);
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(taglibString(text));
    tag.addFrame(frame); // the tag owns it
}

QString qString(const TagLib::String &text)
{
    return QString::fromStdString(text.to8Bit(true)).trimmed();
}

QByteArray bytesOf(const TagLib::ByteVector &vector)
{
    return QByteArray(vector.data(), int(vector.size()));
}

QString frameId(const TagLib::ByteVector &id)
{
    return QString::fromLatin1(id.data(), int(id.size()));
}

// The chapters of a tag in the order of its top table of contents, tables
// inside it followed where they stand (each table once, so that tables
// that name each other end); without a top table, by their starts.
std::vector<SourceChapter> chaptersOf(TagLib::ID3v2::Tag &tag)
{
    std::vector<SourceChapter> chapters;
    const auto chapterOf = [](const TagLib::ID3v2::ChapterFrame &frame) {
        SourceChapter chapter;
        chapter.id = frameId(frame.elementID());
        chapter.startMs = frame.startTime();
        chapter.endMs = frame.endTime();
        const TagLib::ID3v2::FrameList titles = frame.embeddedFrameList("TIT2");
        if (!titles.isEmpty())
            chapter.title = qString(titles.front()->toString());
        return chapter;
    };
    TagLib::ID3v2::TableOfContentsFrame *top = nullptr;
    for (TagLib::ID3v2::Frame *frame : tag.frameList("CTOC")) {
        auto *table = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame *>(frame);
        if (table && table->isTopLevel()) {
            top = table;
            break;
        }
    }
    if (!top) {
        for (TagLib::ID3v2::Frame *frame : tag.frameList("CHAP")) {
            if (const auto *chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame *>(frame))
                chapters.push_back(chapterOf(*chapter));
        }
        std::stable_sort(chapters.begin(), chapters.end(),
                         [](const SourceChapter &a, const SourceChapter &b) { return a.startMs < b.startMs; });
        return chapters;
    }
    std::vector<QString> tablesSeen;
    const auto follow = [&](const auto &self, TagLib::ID3v2::TableOfContentsFrame &table) -> void {
        tablesSeen.push_back(frameId(table.elementID()));
        for (const TagLib::ByteVector &child : table.childElements()) {
            if (auto *chapter = TagLib::ID3v2::ChapterFrame::findByElementID(&tag, child)) {
                chapters.push_back(chapterOf(*chapter));
            } else if (auto *inner = TagLib::ID3v2::TableOfContentsFrame::findByElementID(&tag, child)) {
                if (std::find(tablesSeen.begin(), tablesSeen.end(), frameId(child)) == tablesSeen.end())
                    self(self, *inner);
            }
        }
    };
    follow(follow, *top);
    return chapters;
}

// Frames that state a length, a place or a loudness of the whole source:
// of a piece they would be wrong. (ReplayGain in TXXX frames is handled
// below, by the frame's description.)
constexpr const char *kSourceOnlyFrames[] = {"TLEN", "RVA2", "RVAD", "ETCO", "SYLT",
                                             "SYTC", "MLLT", "SEEK", "ASPI", "POSS"};

bool isReplayGain(const TagLib::ID3v2::Frame *frame)
{
    const auto *text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
    return text && text->description().upper().startsWith("REPLAYGAIN_");
}

// Leaves in the tag only what is true of the piece: the frames above left
// out, and the chapters that lie inside the span moved to the piece's own
// timeline (clipped at its edges), with tables of contents that list just
// those.
void fitToPiece(TagLib::ID3v2::Tag &tag, const std::optional<PieceSpan> &span)
{
    for (const char *id : kSourceOnlyFrames)
        tag.removeFrames(id);
    const TagLib::ID3v2::FrameList user = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame *frame : user) {
        if (isReplayGain(frame))
            tag.removeFrame(frame);
    }

    TagLib::ByteVectorList kept;
    const TagLib::ID3v2::FrameList chapters = tag.frameList("CHAP");
    for (TagLib::ID3v2::Frame *frame : chapters) {
        auto *chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame *>(frame);
        if (!chapter || !span) {
            tag.removeFrame(frame);
            continue;
        }
        // The span's edges are samples rounded down to the millisecond: a
        // chapter edge within a millisecond of one (a chapter at 5006 ms
        // starts at sample 220764.6 at 44.1 kHz, so a piece from it at
        // 5005 ms) is that edge, so no sliver of the chapter before comes
        // along, and none ends past the piece.
        const auto atEdge = [&span](qint64 ms) {
            if (qAbs(ms - span->fromMs) <= 1)
                return span->fromMs;
            if (qAbs(ms - span->toMs) <= 1)
                return span->toMs;
            return ms;
        };
        const qint64 start = atEdge(chapter->startTime());
        const qint64 end = qMax<qint64>(start, atEdge(chapter->endTime()));
        const bool inside = start < end ? start < span->toMs && end > span->fromMs
                                        : start >= span->fromMs && start < span->toMs;
        if (!inside) {
            tag.removeFrame(frame);
            continue;
        }
        chapter->setStartTime(uint(qMax(start, span->fromMs) - span->fromMs));
        chapter->setEndTime(uint(qMin(end, span->toMs) - span->fromMs));
        // Byte offsets into the source say nothing of the piece: "not used".
        chapter->setStartOffset(0xffffffffu);
        chapter->setEndOffset(0xffffffffu);
        kept.append(chapter->elementID());
    }
    const TagLib::ID3v2::FrameList tables = tag.frameList("CTOC");
    for (TagLib::ID3v2::Frame *frame : tables) {
        auto *table = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame *>(frame);
        TagLib::ByteVectorList children;
        if (table) {
            for (const TagLib::ByteVector &child : table->childElements()) {
                if (kept.contains(child))
                    children.append(child);
            }
        }
        if (children.isEmpty()) {
            tag.removeFrame(frame);
            continue;
        }
        table->setChildElements(children);
    }
}

} // namespace

PieceTags pieceTags(const QString &sourcePath, const PieceTagEdits &edits)
{
    const int fd = ::open(nameBytes(sourcePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return PieceTags();
    struct stat info = {};
    PieceTags tags;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        tags = pieceTags(fd, edits);
    ::close(fd);
    return tags;
}

PieceTags pieceTags(int sourceFd, const PieceTagEdits &edits)
{
    PieceTags tags;
    // TagLib reads through a stream of its own over a copy of the
    // descriptor, which it closes when done (the file offset is shared;
    // the program's own reads go by position). Read only: the tags are
    // changed in memory and rendered, never saved.
    const int copy = ::fcntl(sourceFd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return tags;
    TagLib::FileStream stream(copy, true);
    if (!stream.isOpen()) {
        ::close(copy);
        return tags;
    }
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid())
        return tags;

    // The source's own title, artist, album and year, before any edit.
    for (const TagLib::Tag *tag : {static_cast<const TagLib::Tag *>(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr),
                                   static_cast<const TagLib::Tag *>(file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr)}) {
        if (!tag)
            continue;
        if (tags.title.isEmpty())
            tags.title = qString(tag->title());
        if (tags.artist.isEmpty())
            tags.artist = qString(tag->artist());
        if (tags.album.isEmpty())
            tags.album = qString(tag->album());
        if (tags.year.isEmpty() && tag->year() > 0)
            tags.year = QString::number(tag->year());
    }

    // The source's chapters, for a split by chapters; what each piece keeps
    // of them is fitToPiece's.
    if (file.hasID3v2Tag())
        tags.chapters = chaptersOf(*file.ID3v2Tag());

    // A piece of a source without an ID3v2 tag gets one of its own when
    // asked, holding only what is its own.
    TagLib::ID3v2::Tag fresh;
    const bool hasV2 = file.hasID3v2Tag();
    if (hasV2 || edits.tagWhenNone) {
        TagLib::ID3v2::Tag &v2 = hasV2 ? *file.ID3v2Tag() : fresh;
        // A source with only an ID3v1 tag: the piece's new tag says all that
        // one says (its text read as Latin-1), not just the piece's title.
        if (!hasV2 && file.hasID3v1Tag())
            TagLib::Tag::duplicate(file.ID3v1Tag(), &fresh, true);
        fitToPiece(v2, edits.span);
        if (edits.title)
            setTextFrame(v2, "TIT2", *edits.title);
        if (edits.artist)
            setTextFrame(v2, "TPE1", *edits.artist);
        if (edits.album)
            setTextFrame(v2, "TALB", *edits.album);
        if (edits.albumArtist)
            setTextFrame(v2, "TPE2", *edits.albumArtist);
        if (edits.track)
            setTextFrame(v2, "TRCK", *edits.track);
        if (edits.year)
            setTextFrame(v2, "TDRC", *edits.year);
        if (edits.genre)
            setTextFrame(v2, "TCON", *edits.genre);
        if (edits.comment)
            v2.setComment(taglibString(*edits.comment));
        if (!v2.frameList().isEmpty()) {
            const auto version = hasV2 && v2.header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
            tags.id3v2 = bytesOf(v2.render(version));
        }
    }
    if (file.hasID3v1Tag()) {
        TagLib::ID3v1::Tag &v1 = *file.ID3v1Tag();
        if (edits.title)
            v1.setTitle(taglibString(*edits.title));
        if (edits.artist)
            v1.setArtist(taglibString(*edits.artist));
        if (edits.album)
            v1.setAlbum(taglibString(*edits.album));
        if (edits.track)
            v1.setTrack(edits.track->section(QLatin1Char('/'), 0, 0).toUInt());
        if (edits.year)
            v1.setYear(edits.year->left(4).toUInt());
        if (edits.genre)
            v1.setGenre(taglibString(*edits.genre));
        if (edits.comment)
            v1.setComment(taglibString(*edits.comment));
        tags.id3v1 = bytesOf(v1.render());
    }
    if (file.hasAPETag()) {
        TagLib::APE::Tag &ape = *file.APETag();
        if (edits.title)
            ape.setTitle(taglibString(*edits.title));
        if (edits.artist)
            ape.setArtist(taglibString(*edits.artist));
        if (edits.album)
            ape.setAlbum(taglibString(*edits.album));
        if (edits.albumArtist)
            ape.addValue("ALBUM ARTIST", taglibString(*edits.albumArtist), true);
        if (edits.track)
            ape.addValue("TRACK", taglibString(*edits.track), true);
        if (edits.year)
            ape.addValue("YEAR", taglibString(*edits.year), true);
        if (edits.genre)
            ape.setGenre(taglibString(*edits.genre));
        if (edits.comment)
            ape.setComment(taglibString(*edits.comment));
        tags.ape = bytesOf(ape.render());
    }
    return tags;
}
