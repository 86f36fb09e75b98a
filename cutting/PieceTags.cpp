/*
 * Reads the source's ID3 tags, applies the requested edits in memory and returns both tags as
 * rendered bytes. A tag the source lacks stays empty in the result, even when there are edits for
 * it, and so do both if the file cannot be opened or parsed.
 */
#include "cutting/PieceTags.h"

#include <QFile>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

namespace {

TagLib::String taglibString(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

void setTextFrame(TagLib::ID3v2::Tag &tag, const char *id, const QString &text)
{
    // Drops every frame with this id first, so the new text does not end up beside an old one.
    tag.removeFrames(id);
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(taglibString(text));
    tag.addFrame(frame); // the tag owns it
}

QByteArray bytesOf(const TagLib::ByteVector &vector)
{
    return QByteArray(vector.data(), int(vector.size()));
}

} // namespace

PieceTags pieceTags(const QString &sourcePath, const PieceTagEdits &edits)
{
    PieceTags tags;
    // Read only: the tags are changed in memory and rendered, never saved.
    TagLib::FileStream stream(QFile::encodeName(sourcePath).constData(), true);
    if (!stream.isOpen())
        return tags;
    // The last argument skips reading the audio properties, which are not needed here.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid())
        return tags;

    if (file.hasID3v2Tag()) {
        TagLib::ID3v2::Tag &v2 = *file.ID3v2Tag();
        if (edits.title)
            setTextFrame(v2, "TIT2", *edits.title);
        if (edits.artist)
            setTextFrame(v2, "TPE1", *edits.artist);
        if (edits.album)
            setTextFrame(v2, "TALB", *edits.album);
        if (edits.track)
            setTextFrame(v2, "TRCK", *edits.track);
        if (!v2.frameList().isEmpty()) {
            // A 2.3 tag stays 2.3; any other version, such as 2.2, is rendered as 2.4.
            const auto version = v2.header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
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
        // ID3v1 holds a bare number, so "7/12" becomes 7; text that is no number gives 0.
        if (edits.track)
            v1.setTrack(edits.track->section(QLatin1Char('/'), 0, 0).toUInt());
        tags.id3v1 = bytesOf(v1.render());
    }
    return tags;
}
