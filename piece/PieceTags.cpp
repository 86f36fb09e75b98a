// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece/PieceTags.h"

#include "base/Text.h"

#include <algorithm>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apetag.h>
#include <taglib/chapterframe.h>
#include <taglib/commentsframe.h>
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
    // Each element found by its ID through a map, the first of an ID as
    // TagLib's own search finds it, so that thousands of chapters cost no
    // more than a look each.
    std::map<TagLib::ByteVector, TagLib::ID3v2::ChapterFrame *> chapterById;
    for (TagLib::ID3v2::Frame *frame : tag.frameList("CHAP")) {
        if (auto *chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame *>(frame))
            chapterById.emplace(chapter->elementID(), chapter);
    }
    std::map<TagLib::ByteVector, TagLib::ID3v2::TableOfContentsFrame *> tableById;
    for (TagLib::ID3v2::Frame *frame : tag.frameList("CTOC")) {
        if (auto *table = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame *>(frame))
            tableById.emplace(table->elementID(), table);
    }
    std::set<TagLib::ByteVector> tablesSeen;
    const auto follow = [&](const auto &self, TagLib::ID3v2::TableOfContentsFrame &table) -> void {
        tablesSeen.insert(table.elementID());
        for (const TagLib::ByteVector &child : table.childElements()) {
            if (const auto chapter = chapterById.find(child); chapter != chapterById.end()) {
                chapters.push_back(chapterOf(*chapter->second));
            } else if (const auto inner = tableById.find(child); inner != tableById.end()) {
                if (!tablesSeen.count(child))
                    self(self, *inner->second);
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

bool isSourceOnly(const TagLib::ID3v2::Frame *frame)
{
    for (const char *id : kSourceOnlyFrames) {
        if (frame->frameID() == id)
            return true;
    }
    return isReplayGain(frame);
}

// The span's edges are samples rounded down to the millisecond: a chapter
// edge within a millisecond of one (a chapter at 5006 ms starts at sample
// 220764.6 at 44.1 kHz, so a piece from it at 5005 ms) is that edge, so no
// sliver of the chapter before comes along, and none ends past the piece.
qint64 atEdge(qint64 ms, const PieceSpan &span)
{
    if (qAbs(ms - span.fromMs) <= 1)
        return span.fromMs;
    if (qAbs(ms - span.toMs) <= 1)
        return span.toMs;
    return ms;
}

// Whether a chapter lies in the span (a chapter without length: whether it
// starts there).
bool insideSpan(qint64 start, qint64 end, const PieceSpan &span)
{
    return start < end ? start < span.toMs && end > span.fromMs : start >= span.fromMs && start < span.toMs;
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
    SourceTags source(sourceFd);
    PieceTags tags = source.piece(edits);
    tags.chapters = source.source().chapters;
    return tags;
}

// The source's tags as TagLib read them. The frames of its ID3v2 tag are
// taken out of it and kept here in their order; for each piece, those it
// keeps are lent back to the tag, changed where the piece changes them,
// rendered, and then taken out again and changed back, so that every
// piece starts from the source's tag as it was read.
struct SourceTags::Parsed
{
    std::unique_ptr<TagLib::FileStream> stream;
    std::unique_ptr<TagLib::MPEG::File> file;
    std::vector<TagLib::ID3v2::Frame *> frames;
    // Taken apart once, so that a piece costs what it keeps, not what the
    // source holds: the frames other than chapters that a piece may keep
    // (not those that speak of the whole source), by their place in
    // `frames`; the chapters by their starts; each table of contents with
    // its children, and where each element is listed.
    std::vector<size_t> others;
    struct Chapter
    {
        size_t index;
        TagLib::ID3v2::ChapterFrame *frame;
        qint64 start, end; // the end at least the start
        TagLib::ByteVector id;
    };
    std::vector<Chapter> chapters;
    qint64 longestChapter = 0;
    std::map<size_t, std::pair<TagLib::ID3v2::TableOfContentsFrame *, TagLib::ByteVectorList>> tables;
    std::map<TagLib::ByteVector, std::vector<std::pair<size_t, size_t>>> listedIn; // (table, place among its children)
    // The tag's header before any rendering, which sets its size and
    // version: the padding of each rendering is worked out from the size.
    unsigned int tagSize = 0;
    unsigned int majorVersion = 0;
    // The ID3v1 and APE tags as read, rendered: after a piece's edits are
    // undone they must render the same, or the source is read again.
    QByteArray id3v1;
    QByteArray ape;

    ~Parsed()
    {
        for (TagLib::ID3v2::Frame *frame : frames)
            delete frame;
    }
};

SourceTags::SourceTags(int sourceFd)
    : m_sourceFd(sourceFd)
{
    read();
}

SourceTags::~SourceTags() = default;

void SourceTags::read()
{
    m_parsed.reset();
    // TagLib reads through a stream of its own over a copy of the
    // descriptor, which it closes when done (the file offset is shared;
    // the program's own reads go by position). Read only: the tags are
    // changed in memory and rendered, never saved.
    const int copy = ::fcntl(m_sourceFd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return;
    auto parsed = std::make_unique<Parsed>();
    parsed->stream = std::make_unique<TagLib::FileStream>(copy, true);
    if (!parsed->stream->isOpen()) {
        ::close(copy);
        return;
    }
    parsed->file = std::make_unique<TagLib::MPEG::File>(parsed->stream.get(), TagLib::ID3v2::FrameFactory::instance(),
                                                        false);
    if (!parsed->file->isValid())
        return;
    TagLib::MPEG::File &file = *parsed->file;
    PieceTags source;
    // The source's own title, artist, album and year, before any edit.
    for (const TagLib::Tag *tag : {static_cast<const TagLib::Tag *>(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr),
                                   static_cast<const TagLib::Tag *>(file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr)}) {
        if (!tag)
            continue;
        if (source.title.isEmpty())
            source.title = qString(tag->title());
        if (source.artist.isEmpty())
            source.artist = qString(tag->artist());
        if (source.album.isEmpty())
            source.album = qString(tag->album());
        if (source.year.isEmpty() && tag->year() > 0)
            source.year = QString::number(tag->year());
    }
    // The source's chapters, for a split by chapters; what each piece keeps
    // of them is piece()'s.
    if (file.hasID3v2Tag())
        source.chapters = chaptersOf(*file.ID3v2Tag());
    m_source = source;
    if (file.hasID3v2Tag()) {
        TagLib::ID3v2::Tag &tag = *file.ID3v2Tag();
        parsed->tagSize = tag.header()->tagSize();
        parsed->majorVersion = tag.header()->majorVersion();
        // (Through the tag's own list: a copy of a TagLib list shares the
        // tag's, which deletes its frames when the last copy goes.)
        const TagLib::ID3v2::FrameList &frames = tag.frameList();
        parsed->frames.assign(frames.begin(), frames.end());
        for (TagLib::ID3v2::Frame *frame : parsed->frames)
            tag.removeFrame(frame, false);
        for (size_t i = 0; i < parsed->frames.size(); ++i) {
            TagLib::ID3v2::Frame *frame = parsed->frames[i];
            if (frame->frameID() == "CHAP") {
                // One that TagLib cannot read as a chapter is no piece's.
                if (auto *chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame *>(frame)) {
                    const qint64 start = chapter->startTime();
                    const qint64 end = qMax<qint64>(start, chapter->endTime());
                    parsed->chapters.push_back({i, chapter, start, end, chapter->elementID()});
                    parsed->longestChapter = qMax(parsed->longestChapter, end - start);
                }
                continue;
            }
            if (isSourceOnly(frame))
                continue;
            if (frame->frameID() == "CTOC") {
                auto *table = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame *>(frame);
                if (!table)
                    continue;
                const TagLib::ByteVectorList children = table->childElements();
                size_t place = 0;
                for (auto child = children.begin(); child != children.end(); ++child, ++place)
                    parsed->listedIn[*child].emplace_back(i, place);
                parsed->tables.emplace(i, std::make_pair(table, children));
            }
            parsed->others.push_back(i);
        }
        std::stable_sort(parsed->chapters.begin(), parsed->chapters.end(),
                         [](const Parsed::Chapter &a, const Parsed::Chapter &b) { return a.start < b.start; });
    }
    if (file.hasID3v1Tag())
        parsed->id3v1 = bytesOf(file.ID3v1Tag()->render());
    if (file.hasAPETag())
        parsed->ape = bytesOf(file.APETag()->render());
    m_parsed = std::move(parsed);
}

PieceTags SourceTags::piece(const PieceTagEdits &edits)
{
    PieceTags tags;
    tags.title = m_source.title;
    tags.artist = m_source.artist;
    tags.album = m_source.album;
    tags.year = m_source.year;
    if (!m_parsed)
        return tags;
    TagLib::MPEG::File &file = *m_parsed->file;

    // A piece of a source without an ID3v2 tag gets one of its own when
    // asked, holding only what is its own.
    const bool hasV2 = file.hasID3v2Tag();
    if (hasV2 || edits.tagWhenNone) {
        TagLib::ID3v2::Tag fresh;
        TagLib::ID3v2::Tag &v2 = hasV2 ? *file.ID3v2Tag() : fresh;
        // A source with only an ID3v1 tag: the piece's new tag says all that
        // one says (its text read as Latin-1), not just the piece's title.
        if (!hasV2 && file.hasID3v1Tag())
            TagLib::Tag::duplicate(file.ID3v1Tag(), &fresh, true);

        // The frames the piece keeps, in the source's order: not those
        // that state something of the whole source, nor those the edits
        // replace; the chapters inside the span, moved to the piece's own
        // timeline and clipped at its edges (their byte offsets into the
        // source say nothing of the piece: "not used"), and the tables of
        // contents that list any of them, listing just those.
        std::vector<const char *> replaced;
        for (const auto &[field, id] : {std::pair{&edits.title, "TIT2"}, std::pair{&edits.artist, "TPE1"},
                                        std::pair{&edits.album, "TALB"}, std::pair{&edits.albumArtist, "TPE2"},
                                        std::pair{&edits.track, "TRCK"}, std::pair{&edits.year, "TDRC"},
                                        std::pair{&edits.genre, "TCON"}}) {
            if (*field)
                replaced.push_back(id);
        }
        if (edits.comment && edits.comment->isEmpty())
            replaced.push_back("COMM"); // an empty comment takes every comment away
        struct MovedChapter
        {
            size_t index;
            TagLib::ID3v2::ChapterFrame *frame;
            unsigned int start, end, startOffset, endOffset;
        };
        std::vector<MovedChapter> moved;
        std::set<TagLib::ByteVector> kept;
        if (edits.span) {
            // Only the chapters that start late enough to reach the span
            // are looked at.
            const auto &chapters = m_parsed->chapters;
            auto chapter = std::lower_bound(chapters.begin(), chapters.end(),
                                            edits.span->fromMs - m_parsed->longestChapter,
                                            [](const Parsed::Chapter &c, qint64 at) { return c.start < at; });
            for (; chapter != chapters.end() && chapter->start < edits.span->toMs; ++chapter) {
                const qint64 start = atEdge(chapter->start, *edits.span);
                if (!insideSpan(start, qMax(start, atEdge(chapter->end, *edits.span)), *edits.span))
                    continue;
                moved.push_back({chapter->index, chapter->frame, chapter->frame->startTime(),
                                 chapter->frame->endTime(), chapter->frame->startOffset(),
                                 chapter->frame->endOffset()});
                kept.insert(chapter->id);
            }
            std::sort(moved.begin(), moved.end(),
                      [](const MovedChapter &a, const MovedChapter &b) { return a.index < b.index; });
        }
        // The tables that list a chapter kept, each with just those.
        std::map<size_t, std::vector<size_t>> listing;
        for (const TagLib::ByteVector &id : kept) {
            if (const auto found = m_parsed->listedIn.find(id); found != m_parsed->listedIn.end()) {
                for (const auto &[table, place] : found->second)
                    listing[table].push_back(place);
            }
        }
        std::vector<std::pair<TagLib::ID3v2::TableOfContentsFrame *, TagLib::ByteVectorList>> listed;
        std::set<const TagLib::ID3v2::Frame *> lent;
        const auto lend = [&](TagLib::ID3v2::Frame *frame) {
            v2.addFrame(frame);
            lent.insert(frame);
        };
        // The frames kept in the source's order: the others and the
        // chapters kept, merged by their places.
        size_t nextMoved = 0;
        for (const size_t index : m_parsed->others) {
            for (; nextMoved < moved.size() && moved[nextMoved].index < index; ++nextMoved)
                lend(moved[nextMoved].frame);
            TagLib::ID3v2::Frame *frame = m_parsed->frames[index];
            if (const auto table = m_parsed->tables.find(index); table != m_parsed->tables.end()) {
                const auto places = listing.find(index);
                if (places == listing.end())
                    continue;
                std::sort(places->second.begin(), places->second.end());
                TagLib::ByteVectorList children;
                for (const size_t place : places->second)
                    children.append(table->second.second[place]);
                listed.emplace_back(table->second.first, table->second.second);
                table->second.first->setChildElements(children);
            } else {
                const TagLib::ByteVector id = frame->frameID();
                if (id == "CTOC"
                    || std::any_of(replaced.begin(), replaced.end(), [&id](const char *r) { return id == r; }))
                    continue;
            }
            lend(frame);
        }
        for (; nextMoved < moved.size(); ++nextMoved)
            lend(moved[nextMoved].frame);
        for (const MovedChapter &chapter : moved) {
            const qint64 start = atEdge(chapter.start, *edits.span);
            const qint64 end = qMax(start, atEdge(chapter.end, *edits.span));
            chapter.frame->setStartTime(uint(qMax<qint64>(start, edits.span->fromMs) - edits.span->fromMs));
            chapter.frame->setEndTime(uint(qMin<qint64>(end, edits.span->toMs) - edits.span->fromMs));
            chapter.frame->setStartOffset(0xffffffffu);
            chapter.frame->setEndOffset(0xffffffffu);
        }
        // The edits, after the frames kept (TagLib's own order when it
        // sets a frame: the old one out, the new one at the end).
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
        // A comment goes into the source's comment frame when it has one
        // (TagLib's rule), whose text is put back afterwards.
        std::vector<std::pair<TagLib::ID3v2::CommentsFrame *, TagLib::String>> comments;
        if (edits.comment && !edits.comment->isEmpty()) {
            for (TagLib::ID3v2::Frame *frame : v2.frameList("COMM")) {
                if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame))
                    comments.emplace_back(comment, comment->text());
            }
            v2.setComment(taglibString(*edits.comment));
        }
        if (!v2.frameList().isEmpty()) {
            const auto version =
                hasV2 && m_parsed->majorVersion == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
            tags.id3v2 = bytesOf(v2.render(version));
        }

        // The source's tag as it was read: the frames lent taken back (the
        // tag's own, made for the edits, deleted), the changes undone.
        if (hasV2) {
            const TagLib::ID3v2::FrameList &inTag = v2.frameList();
            const std::vector<TagLib::ID3v2::Frame *> frames(inTag.begin(), inTag.end());
            for (TagLib::ID3v2::Frame *frame : frames)
                v2.removeFrame(frame, lent.count(frame) == 0);
            v2.header()->setTagSize(m_parsed->tagSize);
            v2.header()->setMajorVersion(m_parsed->majorVersion);
        }
        for (const auto &[comment, text] : comments)
            comment->setText(text);
        for (const auto &[table, children] : listed)
            table->setChildElements(children);
        for (const MovedChapter &chapter : moved) {
            chapter.frame->setStartTime(chapter.start);
            chapter.frame->setEndTime(chapter.end);
            chapter.frame->setStartOffset(chapter.startOffset);
            chapter.frame->setEndOffset(chapter.endOffset);
        }
    }

    // The tags at the end, with the edits; then read again when undoing the
    // edits would not give the tags as read.
    bool changed = false;
    if (file.hasID3v1Tag()) {
        TagLib::ID3v1::Tag &v1 = *file.ID3v1Tag();
        const TagLib::String title = v1.title(), artist = v1.artist(), album = v1.album(), comment = v1.comment();
        const unsigned int year = v1.year(), track = v1.track(), genre = v1.genreNumber();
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
        v1.setTitle(title);
        v1.setArtist(artist);
        v1.setAlbum(album);
        v1.setComment(comment);
        v1.setYear(year);
        v1.setTrack(track);
        v1.setGenreNumber(genre);
        changed = changed || bytesOf(v1.render()) != m_parsed->id3v1;
    }
    if (file.hasAPETag()) {
        TagLib::APE::Tag &ape = *file.APETag();
        const TagLib::APE::ItemListMap before = ape.itemListMap();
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
        const TagLib::APE::ItemListMap after = ape.itemListMap();
        for (auto item = after.begin(); item != after.end(); ++item) {
            if (!before.contains(item->first))
                ape.removeItem(item->first);
        }
        for (auto item = before.begin(); item != before.end(); ++item)
            ape.setItem(item->first, item->second);
        changed = changed || bytesOf(ape.render()) != m_parsed->ape;
    }
    if (changed)
        read();
    return tags;
}
