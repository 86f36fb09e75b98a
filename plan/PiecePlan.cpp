// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan/PiecePlan.h"

#include "base/Text.h"
#include "piece/SegmentFiles.h"

#include <QHash>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// A file name may hold at most this many bytes on the file systems of the
// desktop.
constexpr qsizetype kLongestName = 255;

// Stands for "no neighbour" in the before and after links of silenceCuts. It must be ruled out
// before a link is used as an index.
constexpr size_t kNone = size_t(-1);

// A plan with a problem holds no pieces, so a caller must look at problem before it touches
// pieces.
PiecePlan failedPlan(const QString &problem)
{
    PiecePlan plan;
    plan.problem = problem;
    return plan;
}

// Pieces between the boundaries 0 < b1 < b2 < ... < length.
PiecePlan piecesBetween(const std::vector<qint64> &inner, qint64 length)
{
    // Turns n boundaries into n + 1 adjoining pieces: {100, 250} with length 400 gives 0-100,
    // 100-250 and 250-400. Without boundaries it gives one piece, the whole source, so
    // pieces.front() is there for the callers. The boundaries are not checked here: each caller
    // must have made sure that they rise and lie inside the source.
    PiecePlan plan;
    const auto add = [&plan](qint64 from, qint64 to) {
        PlannedPiece piece;
        piece.from = from;
        piece.to = to;
        plan.pieces.push_back(piece);
    };
    qint64 from = 0;
    for (const qint64 at : inner) {
        add(from, at);
        from = at;
    }
    add(from, length);
    return plan;
}

// A field's text as part of a file name that the FAT and exFAT disks of car
// stereos and players take as well: the characters they refuse ("/" and
// "\\" become "-"; : * ? " < > | and control characters "_"), and dots
// and blanks at the end (which those disks drop, so that "." and ".." are
// no name at all) left out.
QString nameSafe(const QString &text)
{
    static const QString refused = QStringLiteral(":*?\"<>|");
    QString safe;
    for (const QChar c : text) {
        // One character gives one character, so two different texts can come out the same ("A/B"
        // and "A-B" both give "A-B"). namesProblem catches such a clash later, on the finished
        // names.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            safe += QLatin1Char('-');
        else if (refused.contains(c) || c.category() == QChar::Other_Control)
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    // A loop, since taking off a dot can bare a blank and the other way round: "Live. ." ends as
    // "Live". A text of nothing but dots and blanks ends empty, which fileName deals with.
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    return safe;
}

// A plan that a value given on the command line makes impossible.
PiecePlan badValue(const QString &problem)
{
    PiecePlan plan = failedPlan(problem);
    plan.badValue = true;
    return plan;
}

} // namespace

// Cuts at the given places. Each is held against the start, the end and the place before it, so
// that no piece comes out empty. A place at the start or out of order is wrong for a source of
// whatever length and counts as a bad value; one past the end is wrong only for this source and is
// a plain failure.
PiecePlan planAtPoints(const std::vector<CutPoint> &points, qint64 length, long rate)
{
    std::vector<qint64> inner;
    for (size_t i = 0; i < points.size(); ++i) {
        const CutPoint &point = points[i];
        if (point.sample <= 0)
            return badValue(QStringLiteral("%1 is the start: the piece before it would be empty").arg(point.text));
        if (point.sample >= length) {
            return failedPlan(QStringLiteral("%1 is at or past the end of the audio (%2)")
                                  .arg(point.text, clockText(length, rate)));
        }
        if (i > 0 && point.sample <= points[i - 1].sample) {
            return badValue(QStringLiteral("%1 does not come after %2: the places must rise")
                                  .arg(point.text, points[i - 1].text));
        }
        inner.push_back(point.sample);
    }
    return piecesBetween(inner, length);
}

// Cuts a piece of the same length again and again. The last piece takes what remains, so it may be
// shorter; a length that reaches the end at once gives a single piece.
PiecePlan planEvery(const TrackTime &piece, qint64 length, long rate)
{
    // This also makes the loop below end: with a step of zero samples, no multiple would ever
    // reach the length.
    if (piece.toSamples(rate) <= 0)
        return badValue(QStringLiteral("a piece must be at least one sample long"));
    std::vector<qint64> inner;
    for (qint64 k = 1;; ++k) {
        // Each boundary is worked out from the start as k times the length and only then turned
        // into samples. Adding up a length already rounded to samples would let the rounding error
        // grow with each piece.
        const qint64 at = TrackTime{k * piece.value, piece.unit}.toSamples(rate);
        if (at >= length)
            break;
        inner.push_back(at);
    }
    return piecesBetween(inner, length);
}

// Cuts into count pieces of equal length, with the samples left over by the division going to the
// last: 10 samples in 3 parts give 0-3, 3-6 and 6-10.
PiecePlan planParts(qint64 count, qint64 length)
{
    // The count is tested first, as the division beside it must not see a zero. A quotient below 1
    // means more pieces than samples.
    if (count < 1 || length / count < 1)
        return badValue(QStringLiteral("a piece must be at least one sample long"));
    const qint64 each = length / count;
    std::vector<qint64> inner;
    for (qint64 k = 1; k < count; ++k)
        inner.push_back(k * each);
    return piecesBetween(inner, length);
}

// Makes a piece of each track, from its start to the next one's. The sheet must have at least one
// track, and its tracks must rise, as parseCueSheet sees to: only the end of the audio is checked
// here.
PiecePlan planCueSheet(const CueSheet &sheet, qint64 length, long rate)
{
    std::vector<qint64> inner;
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &track = sheet.tracks[i];
        if (track.startSample(rate) >= length) {
            return failedPlan(QStringLiteral("line %1: track %2 starts at %3, at or past the end of the audio (%4)")
                                  .arg(track.line)
                                  .arg(track.number)
                                  .arg(cueTimeText(track.start), clockText(length, rate)));
        }
        // The first track's start is no boundary between pieces. Keeping it out leaves as many
        // pieces as tracks, so that piece i is track i in the loop further down.
        if (i > 0)
            inner.push_back(track.startSample(rate));
    }
    PiecePlan plan = piecesBetween(inner, length);
    // The first piece was made from 0 and now moves up to its track. A first track at 150 CD
    // frames and a rate of 44100 starts at sample 88200, and samples 0 to 88200 are noted as left
    // out. That entry must be the first in leftOut, where keepLeadIn and leftOutLines look for it.
    plan.pieces.front().from = sheet.tracks.front().startSample(rate);
    if (plan.pieces.front().from > 0)
        plan.leftOut.push_back({0, plan.pieces.front().from, QStringLiteral("before track %1").arg(sheet.tracks.front().number)});
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        PlannedPiece &piece = plan.pieces[size_t(i)];
        piece.title = sheet.tracks[i].title;
        // A track without a performer takes the album's here, ahead of the source's artist, which
        // labelPieces falls back on only when this is empty too.
        piece.performer = sheet.tracks[i].performer.isEmpty() ? sheet.performer : sheet.tracks[i].performer;
        piece.track = sheet.tracks[i].number;
    }
    plan.album = sheet.title;
    plan.albumPerformer = sheet.performer;
    return plan;
}

// Works as planCueSheet does, but an entry may also have an end of its own, which can leave gaps
// between pieces. The list must hold at least one track.
PiecePlan planTrackList(const TrackList &list, qint64 length, long rate)
{
    std::vector<qint64> inner;
    for (qsizetype i = 0; i < list.tracks.size(); ++i) {
        const ListedTrack &track = list.tracks[i];
        const qint64 at = track.startSample(rate);
        if (at >= length) {
            return failedPlan(QStringLiteral("line %1: %2 is at or past the end of the audio (%3)")
                                  .arg(track.line)
                                  .arg(track.timeText, clockText(length, rate)));
        }
        // Compared in samples, not in the times as written: two different times can round to one
        // sample, and the piece between them would then hold nothing.
        if (i > 0 && at <= list.tracks[i - 1].startSample(rate)) {
            return failedPlan(QStringLiteral("line %1: %2 falls on the same sample as %3 (line %4): the piece "
                                             "between them would be empty")
                                  .arg(track.line)
                                  .arg(track.timeText, list.tracks[i - 1].timeText)
                                  .arg(list.tracks[i - 1].line));
        }
        if (i > 0)
            inner.push_back(at);
    }
    PiecePlan plan = piecesBetween(inner, length);
    plan.pieces.front().from = list.tracks.front().startSample(rate);
    const QString kind = list.labels ? QStringLiteral("label") : QStringLiteral("line");
    if (plan.pieces.front().from > 0) {
        plan.leftOut.push_back({0, plan.pieces.front().from,
                                QStringLiteral("before the first %1 (line %2)").arg(kind).arg(list.tracks.front().line)});
    }
    for (qsizetype i = 0; i < list.tracks.size(); ++i) {
        PlannedPiece &piece = plan.pieces[size_t(i)];
        piece.title = list.tracks[i].title;
        // A region ends where it ends: what follows, up to the next label
        // or the end of the recording, is in no piece.
        const ListedTrack &track = list.tracks[i];
        // An end is passed over when there is none, when it comes to no more than the start in
        // samples (the piece would be empty), or when it reaches the end of the audio. The piece
        // then keeps the end that piecesBetween gave it.
        if (!track.end || track.endSample(rate) <= piece.from || track.endSample(rate) >= length)
            continue;
        const qint64 end = track.endSample(rate);
        const bool last = i + 1 == list.tracks.size();
        // Only an end before the next start leaves a gap. With a next start at 500, an end at 400
        // leaves out 400-500; an end at 600 leaves out nothing, and the piece overlaps the next
        // one by 100 samples.
        if (end < piece.to) {
            plan.leftOut.push_back({end, piece.to,
                                    last ? QStringLiteral("after the last label (line %1)").arg(track.line)
                                         : QStringLiteral("between the labels of lines %1 and %2")
                                               .arg(track.line)
                                               .arg(list.tracks[i + 1].line)});
        }
        // PieceMaker takes the last piece to the very end of the source, whatever its end says,
        // unless this is set. For the pieces before it the moved end alone is enough.
        piece.endMoved = last;
        piece.to = end;
    }
    return plan;
}

// Makes a piece of each chapter, from its start to the next one's; a chapter's own end plays no
// part. The chapters are taken in the order given and not sorted, so one that does not start after
// the chapter before it fails the plan.
PiecePlan planChapters(const std::vector<SourceChapter> &chapters, qint64 length, long rate)
{
    if (chapters.empty())
        return failedPlan(QStringLiteral("it has no chapters (ID3v2 CHAP frames)"));
    // Milliseconds to samples, rounded down: 1500 ms at 44100 is sample 66150. The checks, the
    // boundaries and the first piece's start all go through this one conversion, so they agree to
    // the sample.
    const auto startOf = [rate](const SourceChapter &chapter) { return chapter.startMs * rate / 1000; };
    const auto named = [](const SourceChapter &chapter) {
        return chapter.title.isEmpty() ? QStringLiteral("chapter %1").arg(chapter.id)
                                       : QStringLiteral("chapter %1 (%2)").arg(chapter.id, chapter.title);
    };
    std::vector<qint64> inner;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const qint64 at = startOf(chapters[i]);
        if (at >= length) {
            return failedPlan(QStringLiteral("%1 starts at %2, at or past the end of the audio (%3)")
                                  .arg(named(chapters[i]), clockText(at, rate), clockText(length, rate)));
        }
        if (i > 0 && at <= startOf(chapters[i - 1])) {
            return failedPlan(QStringLiteral("%1 starts at %2, not after %3 (%4): the chapters must follow one "
                                             "another")
                                  .arg(named(chapters[i]), clockText(at, rate), named(chapters[i - 1]),
                                       clockText(startOf(chapters[i - 1]), rate)));
        }
        if (i > 0)
            inner.push_back(at);
    }
    PiecePlan plan = piecesBetween(inner, length);
    plan.pieces.front().from = startOf(chapters.front());
    if (plan.pieces.front().from > 0)
        plan.leftOut.push_back({0, plan.pieces.front().from, QStringLiteral("before %1").arg(named(chapters.front()))});
    // A chapter without a title leaves the piece's title empty, for labelPieces to fill.
    for (size_t i = 0; i < chapters.size(); ++i)
        plan.pieces[i].title = chapters[i].title;
    return plan;
}

// Turns the stretch left out before the first piece into a piece of its own, numbered 0, so the
// others keep their numbers. It must run before labelPieces, or the new piece would have no title
// and no performer for its name.
void keepLeadIn(PiecePlan &plan)
{
    // Nothing happens unless the first stretch left out runs from 0 right up to the first piece. A
    // firstNumber of 0 means the lead-in is a piece already, so a second call changes nothing.
    if (plan.pieces.empty() || plan.leftOut.empty() || plan.firstNumber == 0 || plan.leftOut.front().from != 0
        || plan.leftOut.front().to != plan.pieces.front().from)
        return;
    // Filled in before the insertion, which moves the first piece to the second place.
    PlannedPiece piece;
    piece.from = 0;
    piece.to = plan.pieces.front().from;
    plan.pieces.insert(plan.pieces.begin(), piece);
    plan.leftOut.erase(plan.leftOut.begin());
    plan.firstNumber = 0;
}

// One line for each stretch left out, in the plan's order, and a line with their sum when there
// are several. A plan that leaves nothing out gives an empty list.
QStringList leftOutLines(const PiecePlan &plan, long rate)
{
    QStringList lines;
    qint64 all = 0;
    for (const LeftOut &stretch : plan.leftOut) {
        lines << QStringLiteral("%1 to %2 %3 is in no piece (%4)")
                     .arg(clockText(stretch.from, rate), clockText(stretch.to, rate), stretch.where,
                          clockText(stretch.to - stretch.from, rate));
        all += stretch.to - stretch.from;
    }
    // The stretch at the front made the first line, so the hint belongs there. It shows under the
    // conditions in which keepLeadIn has something to keep.
    if (!plan.leftOut.empty() && plan.leftOut.front().from == 0 && plan.firstNumber != 0)
        lines.first() += QStringLiteral("; --keep-lead-in keeps it as piece 0");
    if (plan.leftOut.size() > 1)
        lines << QStringLiteral("In all, %1 of the source is in no piece").arg(clockText(all, rate));
    return lines;
}

// Puts a cut in the middle of each silence, then drops cuts until no piece is shorter than
// minimumLength or one piece is left. Dropped cuts stay in the result with kept false. With length
// 100, minimum 20 and cuts at 10, 40 and 90, the pieces are 10, 30, 50 and 10 long; the first
// joins the second, the last joins the third, and only the cut at 40 is kept. The silences must
// come in order.
std::vector<SilenceCut> silenceCuts(const std::vector<Silence> &silences, qint64 length, qint64 minimumLength)
{
    std::vector<SilenceCut> cuts;
    for (const Silence &silence : silences) {
        // A silence that touches the start or the end is no place to cut: the piece outside the
        // cut would hold nothing but silence.
        if (silence.from > 0 && silence.to < length)
            cuts.push_back({silence, silence.middle(), true});
    }
    // The pieces, in order, each with the cut at its end (cuts.size() for
    // the last), and ordered by length, the earliest first among equals:
    // each join takes the shortest and changes two entries, so a run with
    // many silences costs n log n, not n squared.
    struct Piece
    {
        qint64 from = 0;
        qint64 to = 0;
        size_t endCut = 0;
        // Neighbours are links, not index plus or minus one: a piece that was joined to an earlier
        // one stays in the vector, and the links skip it. Indices therefore never shift, and the
        // set can go on using them.
        size_t before = kNone;
        size_t after = kNone;
        qint64 length() const { return to - from; }
    };
    std::vector<Piece> pieces(cuts.size() + 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].from = i == 0 ? 0 : cuts[i - 1].at;
        pieces[i].to = i == cuts.size() ? length : cuts[i].at;
        pieces[i].endCut = i;
        pieces[i].before = i == 0 ? kNone : i - 1;
        pieces[i].after = i + 1 == pieces.size() ? kNone : i + 1;
    }
    std::set<std::pair<qint64, size_t>> byLength; // (length, piece): the piece's index is its order
    for (size_t i = 0; i < pieces.size(); ++i)
        byLength.insert({pieces[i].length(), i});
    // While two pieces remain, the shortest has a neighbour on at least one side, which the choice
    // below relies on. A single piece stays even when it is shorter than the minimum.
    while (byLength.size() > 1) {
        const size_t shortest = byLength.begin()->second;
        const Piece &piece = pieces[shortest];
        // The set is ordered by length, so when its first piece is long enough the rest are too.
        if (piece.length() >= minimumLength)
            break;
        // It joins the piece before it or the one after it: the cut
        // between them goes, and the earlier of the two takes the later.
        const bool withBefore = piece.after == kNone
                                || (piece.before != kNone
                                    && pieces[piece.before].length() <= pieces[piece.after].length());
        // Whichever side was chosen, the join is now the same: first takes in the piece after it.
        // If the shortest goes to the piece before it, the shortest is second; otherwise it is
        // first.
        const size_t first = withBefore ? piece.before : shortest;
        const size_t second = pieces[first].after;
        cuts[pieces[first].endCut].kept = false;
        // Both entries must go before the lengths change. The set finds an entry by its length, so
        // after the change to first's end the old entry would no longer be found and would stay
        // behind.
        byLength.erase({pieces[first].length(), first});
        byLength.erase({pieces[second].length(), second});
        pieces[first].to = pieces[second].to;
        // The joined piece now ends at the later cut, so a later join across its end drops that
        // cut and not the one already gone.
        pieces[first].endCut = pieces[second].endCut;
        pieces[first].after = pieces[second].after;
        if (pieces[second].after != kNone)
            pieces[pieces[second].after].before = first;
        byLength.insert({pieces[first].length(), first});
    }
    return cuts;
}

// Takes the cuts as silenceCuts returns them, in order and strictly inside the source. When none
// is kept, the plan is one piece.
PiecePlan planSilenceCuts(const std::vector<SilenceCut> &cuts, qint64 length)
{
    std::vector<qint64> inner;
    for (const SilenceCut &cut : cuts) {
        if (cut.kept)
            inner.push_back(cut.at);
    }
    return piecesBetween(inner, length);
}

// Fills in what the plan left open, once the set of pieces is final, as number and total go into
// the titles: an untitled piece numbered 2 of 3 from "Concert" becomes "Concert (2/3)". Titles
// already there stay.
void labelPieces(PiecePlan &plan, const QString &sourceTitle, const QString &sourceArtist,
                 const QString &sourceBaseName)
{
    const qsizetype count = qsizetype(plan.pieces.size());
    const QString title = sourceTitle.isEmpty() ? sourceBaseName : sourceTitle;
    for (qsizetype i = 0; i < count; ++i) {
        PlannedPiece &piece = plan.pieces[size_t(i)];
        if (piece.title.isEmpty())
            piece.title = QStringLiteral("%1 (%2/%3)").arg(title).arg(plan.numberOf(size_t(i))).arg(plan.total());
        // The source's artist goes into namePerformer only. PieceMaker writes performer over the
        // artist in the tags, so an empty performer must stay empty to leave the source's artist
        // alone.
        piece.namePerformer = piece.performer.isEmpty() ? sourceArtist : piece.performer;
    }
}

namespace {

// These names and the branches of NamePattern::expand belong together. A name added here without a
// branch there would give the year, the last case of that chain.
const QStringList &nameFieldNames()
{
    static const QStringList names = {QStringLiteral("n"),      QStringLiteral("title"), QStringLiteral("performer"),
                                      QStringLiteral("source"), QStringLiteral("album"), QStringLiteral("artist"),
                                      QStringLiteral("year"),   QStringLiteral("track"), QStringLiteral("start"),
                                      QStringLiteral("end"),    QStringLiteral("total")};
    return names;
}

// "{a}, {b} and {c}".
QString fieldList(const QStringList &names)
{
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += QLatin1Char('{') + names[i] + QLatin1Char('}');
    }
    return text;
}

// A field of a pattern: "{key}", from start up to end (not included).
struct FieldAt
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString key;
};

// Each "{...}" of a text that holds no brace inside, in order. By hand, not
// by a regular expression: a name given as bytes that are not UTF-8 holds
// characters that no regular expression matches across.
std::vector<FieldAt> fieldsIn(const QString &text)
{
    std::vector<FieldAt> fields;
    // After a field, the search goes on behind its closing brace; after a brace with another
    // inside, at that inner one. In "{a{n}" the first try finds the key "a{n" and is dropped, the
    // second finds "n". An opening brace that is never closed ends the search and stays plain
    // text.
    for (qsizetype open = text.indexOf(QLatin1Char('{')); open >= 0; open = text.indexOf(QLatin1Char('{'), open + 1)) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const QString key = text.mid(open + 1, close - open - 1);
        if (key.contains(QLatin1Char('{')))
            continue; // the later brace opens the field
        fields.push_back({open, close + 1, key});
        open = close;
    }
    return fields;
}

// Dots in front that a field put there, and dots and blanks at the end
// (which FAT drops), left out of one part of a name.
QString tidiedPart(QString part, bool patternStartsWithDot)
{
    // Keeps a title from hiding a file: "{title}" with "...Intro" gives "Intro". A pattern that
    // itself begins with a dot keeps it.
    if (!patternStartsWithDot) {
        while (part.startsWith(QLatin1Char('.')))
            part.remove(0, 1);
    }
    while (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
        part.chop(1);
    return part;
}

} // namespace

// For a pattern that makes text, not a file name, so slashes and an empty pattern pass. With
// fields empty, the names of nameFieldNames apply. On failure the message goes to *problem, which
// must not be null.
std::optional<NamePattern> NamePattern::parseText(const QString &pattern, QString *problem, const QStringList &fields)
{
    const QStringList &known = fields.isEmpty() ? nameFieldNames() : fields;
    for (const FieldAt &field : fieldsIn(pattern)) {
        if (!known.contains(field.key)) {
            *problem = QStringLiteral("%1 has no field {%2}: the fields are %3")
                           .arg(pattern, field.key, fieldList(known));
            return std::nullopt;
        }
    }
    NamePattern result;
    result.m_pattern = pattern;
    return result;
}

// For a pattern that names files. All that would take a piece out of the pieces' folder is refused
// here, before a piece is named: a root in front, or a "." or ".." folder. On failure *problem
// says why and must not be null.
std::optional<NamePattern> NamePattern::parse(const QString &pattern, QString *problem)
{
    if (pattern.isEmpty()) {
        *problem = QStringLiteral("the name pattern is empty");
        return std::nullopt;
    }
    if (pattern.startsWith(QLatin1Char('/'))) {
        *problem = QStringLiteral("the name pattern %1 starts at the root: its folders lie in the pieces' folder; "
                                  "give that with --output-dir")
                       .arg(pattern);
        return std::nullopt;
    }
    const QStringList parts = pattern.split(QLatin1Char('/'));
    if (parts.constLast().isEmpty()) {
        *problem = QStringLiteral("the name pattern %1 ends in a folder: it needs a file name").arg(pattern);
        return std::nullopt;
    }
    // The last part is left out of this check, as it is the file name. A "." or ".." there loses
    // its dots in fileName, which then gives no name.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == u"." || parts[i] == u"..") {
            *problem = QStringLiteral("the name pattern %1 has a folder '%2': each folder must have a name of its "
                                      "own, inside the pieces' folder")
                           .arg(pattern, parts[i]);
            return std::nullopt;
        }
    }
    for (const FieldAt &field : fieldsIn(pattern)) {
        if (!nameFieldNames().contains(field.key)) {
            *problem = QStringLiteral("the name pattern has no field {%1}: the fields are %2")
                           .arg(field.key, fieldList(nameFieldNames()));
            return std::nullopt;
        }
    }
    NamePattern result;
    result.m_pattern = pattern;
    return result;
}

// Puts the values into one part of a pattern, or into the whole of it for text. asName sends the
// free texts through nameSafe, so a slash in a title cannot open a folder; numbers and times hold
// none of the refused characters.
QString NamePattern::expand(const QString &part, int number, int count, const PlannedPiece &piece,
                            const NameFields &fields, bool asName) const
{
    // One pass, so that a title holding "{n}" stays as it is.
    const auto textOf = [&](const QString &key) -> QString {
        // Padded to the digits of count, so that names sort in the order of the pieces: number 7
        // of 120 is "007".
        if (key == u"n")
            return QStringLiteral("%1").arg(number, int(QString::number(count).size()), 10, QLatin1Char('0'));
        if (key == u"total")
            return QString::number(count);
        // The number the cue sheet gave, where there is one, else the piece's own number; at least
        // two digits, so 3 is "03".
        if (key == u"track")
            return QStringLiteral("%1").arg(piece.track > 0 ? piece.track : number, 2, 10, QLatin1Char('0'));
        if (key == u"start")
            return nameTimeText(piece.from, fields.rate);
        if (key == u"end")
            return nameTimeText(piece.to, fields.rate);
        const QString &text = key == u"title"       ? piece.title
                              : key == u"performer" ? piece.namePerformer
                              : key == u"source"    ? fields.sourceBaseName
                              : key == u"album"     ? fields.album
                              : key == u"artist"    ? fields.artist
                                                    : fields.year;
        return asName ? nameSafe(text) : text;
    };
    QString out;
    qsizetype at = 0;
    for (const FieldAt &field : fieldsIn(part)) {
        // A key that is not known here stays in the text with its braces, since at does not move
        // and the next copy takes it along. parseText can let such a key through when it was given
        // a list of its own.
        if (!nameFieldNames().contains(field.key))
            continue;
        out += part.mid(at, field.start - at);
        out += textOf(field.key);
        at = field.end;
    }
    out += part.mid(at);
    return out;
}

// The values go in as they are, slashes included, so the result is not fit to be a path.
QString NamePattern::text(int number, int count, const PlannedPiece &piece, const NameFields &fields) const
{
    return expand(m_pattern, number, count, piece, fields, false);
}

// Gives the piece's path below the pieces' folder, or an empty string when a folder or the file
// name comes out blank; namesProblem reports that. shortened may be null; it is only ever set to
// true, so the caller must clear it first.
QString NamePattern::fileName(int number, int count, const PlannedPiece &piece, const NameFields &fields,
                              bool *shortened) const
{
    // Each folder of the pattern, and the file name, on its own: a field's
    // "/" was made "-", so the folders are the pattern's.
    const QStringList parts = m_pattern.split(QLatin1Char('/'));
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        const bool startsWithDot = part.startsWith(QLatin1Char('.'));
        // Tidied before the extension is added, so that the dots of a title do not pile up in
        // front of it: "Intro..." becomes "Intro.mp3".
        QString name = tidiedPart(expand(part, number, count, piece, fields, true), startsWithDot);
        if (name.trimmed().isEmpty())
            return QString();
        QString extension;
        // Only the file name gets an extension, and only when it does not end in one for MPEG
        // audio already: "{title}.mp3" does not become ".mp3.mp3". For a folder, extension stays
        // empty and the whole name may be shortened.
        if (i + 1 == parts.size()) {
            if (mpegAudioExtension(name).isEmpty())
                name += fields.extension.isEmpty() ? QStringLiteral(".mp3") : fields.extension;
            extension = name.mid(name.lastIndexOf(QLatin1Char('.')));
        }
        // A long title shortens the name, never the tag: characters off the
        // end of the name before its extension, whole (a pair of
        // surrogates together).
        if (nameBytes(name).size() > kLongestName) {
            // The limit counts bytes, and a character can take several, so the length is measured
            // again after each character taken off. A title of 300 plain letters with ".mp3" keeps
            // 251 of them.
            QString stem = name.chopped(extension.size());
            while (!stem.isEmpty() && nameBytes(stem + extension).size() > kLongestName)
                stem.chop(stem.back().isLowSurrogate() && stem.size() > 1 ? 2 : 1);
            // The shortening may have stopped right behind a blank or a dot, so the end is tidied
            // once more.
            stem = tidiedPart(stem, startsWithDot);
            if (stem.trimmed().isEmpty())
                return QString();
            name = stem + extension;
            if (shortened)
                *shortened = true;
        }
        names << name;
    }
    return names.join(QLatin1Char('/'));
}

// Minutes and seconds with a dot between, as a colon is refused in names. Seconds are rounded down
// and minutes run on past the hour: 3725 seconds give "62.05".
QString nameTimeText(qint64 sample, long rate)
{
    const qint64 seconds = rate > 0 ? sample / rate : 0;
    return QStringLiteral("%1.%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Looks for the first thing that keeps these names from being used together: an empty one, one too
// long, or two that clash. Empty when there is none.
QString namesProblem(const QStringList &names)
{
    // Each name's first piece under its folded case: one look-up a name.
    QHash<QString, qsizetype> seen;
    seen.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty())
            return QStringLiteral("piece %1 would have no name: the fields of the name pattern are empty for it").arg(i + 1);
        // The limit holds for each folder and the file name, not for the path as a whole.
        const QStringList parts = names[i].split(QLatin1Char('/'));
        if (std::any_of(parts.begin(), parts.end(),
                        [](const QString &part) { return nameBytes(part).size() > kLongestName; }))
            return QStringLiteral("the name of piece %1 is longer than a file name may be: %2").arg(i + 1).arg(names[i]);
        // The whole path is folded, so equal file names in different folders do not clash, while
        // "A/one.mp3" and "a/One.mp3" do.
        const QString key = names[i].toCaseFolded();
        const auto place = seen.constFind(key);
        if (place == seen.cend()) {
            seen.insert(key, i);
            continue;
        }
        const qsizetype first = *place;
        if (names[first] == names[i]) {
            return QStringLiteral("pieces %1 and %2 would both be named %3: put {n} in the name pattern")
                .arg(first + 1)
                .arg(i + 1)
                .arg(names[i]);
        }
        return QStringLiteral("pieces %1 and %2 would be named %3 and %4, one name where letter case does not "
                              "count (the FAT and exFAT disks of car stereos and players): put {n} in the name "
                              "pattern")
            .arg(first + 1)
            .arg(i + 1)
            .arg(names[first], names[i]);
    }
    return QString();
}

// Expects at least one number. Lists them as "1, 4 and 9" and sets the sentence in the singular or
// the plural to match.
QString shortenedNamesText(const QStringList &numbers)
{
    QString which;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        which += (i == 0 ? QString() : i + 1 == numbers.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + numbers[i];
    return QStringLiteral("The %1 %2 shortened to %3 bytes, the most a file name may hold; the %4 whole\n")
        .arg(numbers.size() == 1 ? QStringLiteral("name of piece %1").arg(which)
                                 : QStringLiteral("names of pieces %1").arg(which),
             numbers.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"))
        .arg(kLongestName)
        .arg(numbers.size() == 1 ? QStringLiteral("title in its tag is") : QStringLiteral("titles in their tags are"));
}

// A time to read, as m:ss.mmm, or h:mm:ss.mmm from one hour on: 3661.5 seconds give "1:01:01.500".
// A rate of 0 gives "0:00.000" in place of a division by zero.
QString clockText(qint64 sample, long rate)
{
    // Rounded to the nearest millisecond before it is split up, so that a carry reaches the
    // seconds and minutes: sample 2879981 at 48000 is 59999.6 ms and gives "1:00.000".
    const qint64 ms = rate > 0 ? (sample * 1000 + rate / 2) / rate : 0;
    const qint64 hours = ms / 3600000;
    QString text = hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                             : QString::number(ms / 60000);
    return text + QStringLiteral(":%1.%2").arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
