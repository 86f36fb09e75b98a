// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchOptions.h"

#include "base/Text.h"

namespace {

using Role = BatchOption::Role;

// Every option that asks for work without a window, and the ones that only
// make sense with such work: any of them on the command line means this
// path, so a mistake in them gets a clear message instead of a window.
// --help and --version belong to the program's own command line, whose
// help lists these options too. Each help text is laid out anew beside the
// option's name when --help shows it; its line breaks here only keep this
// table readable.
constexpr BatchOption kOptions[] = {
    {"split-bytes", "FIRST:END", Role::WorkOnSource, nullptr, nullptr,
     "copy the bytes of SOURCE from FIRST up to END (END not\n"
     "included) into a new file",
     "Copy the bytes of <i>SOURCE</i> from <i>FIRST</i> up to <i>END</i> (the byte at <i>END</i> not "
     "included) into a new file. Both are whole numbers, counted from 0; <i>END</i> must be greater than "
     "<i>FIRST</i> and not past the end of the file."},
    {"split-time", "FROM-TO", Role::WorkOnSource, nullptr, nullptr,
     "make a new file of SOURCE that plays exactly from\n"
     "FROM to TO, to the sample, nothing re-encoded: its\n"
     "frames behind a fresh Info frame whose LAME tag tells\n"
     "gapless players what to drop at either end, with the\n"
     "source's tags (libmpg123 plays every piece exactly;\n"
     "ffmpeg 5.1 plays one shorter than a frame that lies in\n"
     "a single later frame from that frame's start). A bare\n"
     "number is milliseconds (90500, not ffmpeg's seconds);\n"
     "with a unit, seconds, milliseconds or microseconds with\n"
     "any fraction (90.5s, 1.0005s, 90500ms, 1500us),\n"
     "[h:]mm:ss[.fff] (1:30.5) or samples (44100smp); TO at\n"
     "or past the length --length gives is the end.\n"
     "end-PLACE is PLACE before the end (end-10s), \"end\" the\n"
     "end; FROM+LENGTH gives TO as a length (1:00+30s).\n"
     "Layer I and II audio (.mp2) has no LAME tag and its\n"
     "frames stand alone: it is cut at frames, as by\n"
     "--whole-frames but with the tags and no Info frame, in\n"
     "this and every mode; a line says where each piece\n"
     "starts and ends",
     "Make a new file of <i>SOURCE</i> that a gapless player (one built on libmpg123 or ffmpeg) plays as "
     "exactly the samples from <i>FROM</i> up to <i>TO</i>, nothing re-encoded. The piece holds the "
     "source's frames from a few before <i>FROM</i> (which the decoder needs to play it exactly, and the "
     "bytes they borrow from frames left out, carried in frames of silence) to the frame that holds "
     "<i>TO</i>, behind a fresh Info frame (\"Xing\" when the bitrate varies) that states the piece's own "
     "frame and byte counts and a seek table, with a LAME tag whose encoder delay and padding tell the "
     "player how many samples to drop at either end. The source's ID3v2 tag (every frame, pictures "
     "included) goes in front, and its APE and ID3v1 tags at the end of a piece that plays to the end. "
     "What they say of the whole source alone (its length, ReplayGain and peak, timed events and lyrics, "
     "seek data) is left out, and its chapters keep what lies inside the piece, on the piece's own "
     "timeline. A place is a bare whole number of milliseconds (<b>90500</b>; ffmpeg reads a bare number "
     "as seconds), a number with a unit as ffmpeg writes a duration, seconds, milliseconds or microseconds "
     "with a fraction of any length (<b>90.5s</b>, <b>1.0005s</b>, <b>90500ms</b>, <b>1500us</b>), "
     "[<i>h</i>:]<i>mm</i>:<i>ss</i>[.<i>fff</i>] (<b>1:30.5</b>), or a number of samples "
     "(<b>44100smp</b>), counted in what a gapless player plays of the whole source; <i>TO</i> at or past "
     "the length that <b>--length</b> gives is the end. A place written <b>end-</b><i>PLACE</i> lies that "
     "far before the end (<b>end-10s</b>, <b>end-1:00</b>), and <b>end</b> alone is the end; such a place "
     "is also taken by <b>--split-at</b>. <i>FROM</i><b>+</b><i>LENGTH</i> gives the piece by its length "
     "instead of its end, as ffmpeg's <b>-ss</b> and <b>-t</b> do (<b>1:00+30s</b> is the 30 seconds after "
     "the first minute; a bare number is milliseconds here too). A <i>FROM</i> outside the audio, at or "
     "past its end or, counted from the end, before its start, is refused (status 1); a range that is "
     "empty, however it is written (<b>2000-1000</b>, <b>5s-end-8s</b> in a shorter source, "
     "<b>100000smp-1000</b>), is a bad value (status 2). libmpg123 plays every piece exactly; ffmpeg 5.1 "
     "plays one exactly when it is at least a frame long, or its samples cross a frame's border or start "
     "in its first frame: a shorter one that lies inside a single later frame plays in ffmpeg from that "
     "frame's start, too long. Near the start of a file that was itself cut from another (its first frames "
     "borrow bytes it does not hold) a piece may have to start a little later or earlier than asked; a "
     "message says where it starts. In a source joined from streams of different formats a piece must end "
     "a little before the format changes; one that reaches it is refused. A source of MPEG layer I or II "
     "audio (<i>.mp2</i>, as broadcast and DAB recordings are) has no LAME tag, and its frames stand alone "
     "(no bit reservoir): it is cut at frames, in this and every mode that cuts many pieces, as "
     "<b>--whole-frames</b> cuts (the places count every sample the frames hold) but with the tags above "
     "and no Info frame; a line says so and where each piece really starts and ends, and places that fall "
     "in one frame are refused."},
    {"whole-frames", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "cut at frames instead: from the first byte of the\n"
     "frame that holds FROM to the first byte of the frame\n"
     "that holds TO (that frame left out), or, when TO is at\n"
     "or past the length or \"end\", to the end of the audio\n"
     "with its last frame, behind an Info frame that counts\n"
     "them",
     "With <b>--split-time</b> or a mode that cuts many pieces, cut at MPEG frames instead: from the first "
     "byte of the frame that holds <i>FROM</i> to the first byte of the frame that holds <i>TO</i> (that "
     "frame left out), or, when <i>TO</i> is at or past the length that <b>--length</b> gives or is "
     "<b>end</b>, to the end of the audio, its last frame included. The places count every sample the "
     "frames hold. The frames stand as they are, nothing added but a fresh Info frame in front that counts "
     "them, whose LAME tag gives the source's delay in a piece from the start and its padding in one to "
     "the end. A piece from the start keeps the leading ID3v2 tag and leaves the source's Info frame out; "
     "no tag is changed."},
    {"no-tags", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", "whole-frames",
     "leave the tags out (the source's ID3v2, APE and\n"
     "ID3v1, and the pieces' own)",
     "With <b>--split-time</b> or a mode that cuts many pieces, leave the source's tags out of the pieces."},
    {"output", "FILE", Role::Modifier, "split-bytes split-time song-list", nullptr,
     "the new file; by default \"Split - NAME\" beside SOURCE.\n"
     "\".mp3\" (or SOURCE's own \".mp2\") is added to a name\n"
     "that does not end in an extension of MPEG audio; \"-\"\n"
     "or /dev/stdout is standard output (\">> file\" appends;\n"
     "the report then goes to standard error), a device or a\n"
     "pipe is written as named. An existing file or link is\n"
     "replaced only once the new file is complete (unless\n"
     "--no-overwrite); SOURCE itself, under any name, never is",
     "The new file, or with <b>--song-list</b> the text file to write the list to (with CR LF line ends). "
     "Without it a cut goes to \"Split\\<i>-\\</i>name<i>.mp3\"</i> beside <i>SOURCE</i>, and a song list "
     "to standard output. <b>-</b> and <i>/dev/stdout</i> are standard output, written as the program was "
     "given it (so <b>>></b> appends). The file is written under a temporary name in its folder and takes "
     "its name only when complete: an existing file, or a link, is replaced then, and a failure or an "
     "interruption leaves it as it was. A device or a pipe (<i>/dev/null</i>, a named pipe) is written "
     "through as named, and the report says \"Written to\" rather than \"Made\": nothing is kept as a "
     "file. Standard output redirected onto <i>SOURCE</i> is refused before anything is written."},
    {"split-at", "T1,T2,...", Role::WorkOnSource, nullptr, nullptr,
     "cut SOURCE into pieces at the places T1, T2, ...: from\n"
     "the start to T1, from T1 to T2, ..., from the last to the\n"
     "end, each to the sample with the source's tags and its\n"
     "own title and number. Places as for --split-time; they\n"
     "must rise",
     "Cut at the times <i>T1</i>, <i>T2</i>,...: from the start to <i>T1</i>, from <i>T1</i> to <i>T2</i>, "
     "and from the last to the end. Places are written as for <b>--split-time</b> (a bare number of "
     "milliseconds, a time with a unit, [<i>h</i>:]<i>mm</i>:<i>ss</i>[.<i>fff</i>], samples, or "
     "<b>end-</b><i>PLACE</i>) and must rise; places that do not, or one at the start, are a bad value."},
    {"split-every", "LENGTH", Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE into pieces of LENGTH each (as a place: 10:00\n"
     "or 600s for ten minutes; at least one frame); the last\n"
     "piece holds what is left. This mode, --split-parts,\n"
     "--split-chapters and --split-silence take several\n"
     "SOURCE files: each is planned and checked before a\n"
     "piece is written; one that fails is named, the others\n"
     "go on, and the status is 1",
     "Cut pieces of <i>LENGTH</i> each (a time, as for <b>--split-time</b>: <b>10:00</b> or <b>600s</b> is "
     "ten minutes; at least one frame); the last piece holds what is left. This mode, "
     "<b>--split-parts</b>, <b>--split-chapters</b> and <b>--split-silence</b> take several <i>SOURCE</i> "
     "files: the values are checked once, every source is planned and checked before the first piece of "
     "any is written, a name that the pieces of two sources would share leaves the later one out, and a "
     "source that fails is named and left out while the others go on; the status is then 1. "
     "<b>--write-cue</b> takes one source."},
    {"split-parts", "N", Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE into N pieces of one length, to the sample;\n"
     "the last also holds the samples the division leaves\n"
     "(each piece at least one frame)",
     "Cut <i>N</i> pieces of one length, to the sample: each is the length of <i>SOURCE</i> divided by "
     "<i>N</i> samples long, and the last also holds the samples the division leaves. Each piece must hold "
     "at least one frame."},
    {"split-cue", "SHEET", Role::WorkOnSourceIfGiven, nullptr, nullptr,
     "cut one piece per track of the cue sheet SHEET, from the\n"
     "track's INDEX 01 to the next track's (\"INDEX 01\n"
     "04:10:00\"); a pregap (INDEX 00) belongs to the track\n"
     "before it, and what lies before track 1 is in no piece\n"
     "(a line says so). The recording is SOURCE, or the\n"
     "sheet's FILE, which must lie beside the sheet or below;\n"
     "the pieces go beside the sheet",
     "Cut one piece per track of the cue sheet <i>SHEET</i>, from the track's <b>INDEX 01</b> (minutes, "
     "seconds and frames of 1/75 s: <b>INDEX 01 04:10:00</b>) to the next track's, the last to the end. A "
     "pregap (<b>INDEX 00</b>) belongs to the track before it; what lies before track 1 (a hidden track, "
     "the pregap of track 1) is in no piece, and a line says how much, unless <b>--keep-lead-in</b> keeps "
     "it as piece 0. The recording is "
     "<i>SOURCE</i> when it is given, otherwise the file that the sheet's <b>FILE</b> line names, which "
     "must lie beside the sheet or in a folder below it (an absolute name, or one that climbs out with "
     "<b>..</b>, is refused, naming its line). The pieces go beside the sheet unless <b>--output-dir</b> "
     "names a folder. The sheet may be UTF-8 (with or without a byte-order mark), UTF-16 or UTF-32 with a "
     "byte-order mark, or Windows-1252 (Latin-1), or in the "
     "encoding that <b>--cue-encoding</b> names, with CR LF or LF line ends; a line that is wrong is named "
     "in the error. A piece's title and performer are its track's."},
    {"split-list", "FILE", Role::WorkOnSource, nullptr, nullptr,
     "cut one piece per line of the track list FILE, from\n"
     "its time to the next line's, titled by its text:\n"
     "\"0:00 Intro\", \"3:15 - Song\", \"[1:02:03] Song\",\n"
     "\"Song 17:45\", \"1. 19:20 Song\", \"Song 4:26 (live)\"\n"
     "([h:]mm:ss[.fff] first, after a number, or last, before\n"
     "a note; a title's own number left out); or an Audacity\n"
     "label file (\"7.0<TAB>9.0<TAB>Chorus\": a region makes\n"
     "a piece of itself, a point label runs to the next).\n"
     "Blank lines, lines starting with # and a header above\n"
     "the first time are skipped",
     "Cut one piece per line of the track list <i>FILE</i>, from the line's time to the next line's, the "
     "last to the end, each titled by its line's text (what lies before the first time is in no piece, "
     "and a line says so, unless <b>--keep-lead-in</b>). A line holds a time, "
     "[<i>h</i>:]<i>mm</i>:<i>ss</i>[.<i>fff</i>], before or after its title, bare or in brackets or "
     "parentheses, after a track number, or before a note, with a dash, colon or bar between them if "
     "wished, as lists are copied from a video's description or an album's notes: <b>0:00 Intro</b>, "
     "<b>3:15 - Second Song</b>, <b>[1:02:03] Third</b>, <b>Fourth 1:17:45</b>, <b>1. 19:20 Parabola</b>, "
     "<b>01.[18:02] Giuseppe</b>, <b>Suite-Pee 4:26 (Incomplete)</b>. A title's own number, when it is the "
     "line's place (<b>1. Those Beaten Paths</b>), is left out of the title. Blank lines, lines starting "
     "with <b>#</b> and a header above the first timed line (<b>Timestamps:</b>) are skipped, and a line "
     "says so; a line that holds no time is an error that says what was expected, and times that fall are "
     "refused with a hint when they look like lengths (see <b>--list-lengths</b>). A label file exported "
     "by Audacity (start and end in seconds, with a point or a comma and any number of decimals, and the "
     "title, with tabs between: <b>7.0</b>, <b>9.0</b>, <b>Chorus</b>) is told apart by its first line and read too: a "
     "region label makes a piece of that region, the stretches between regions are in no piece (a line "
     "says how much), and a point label (start = end) runs to the next label. UTF-8, Windows-1252 "
     "(Latin-1) or as <b>--cue-encoding</b> names, CR LF or LF."},
    {"cue-encoding", "NAME", Role::Modifier, "split-cue split-list", nullptr,
     "read the sheet or the list in the encoding NAME\n"
     "(windows-1251, Shift_JIS, GBK, KOI8-R, UTF-16LE, ...);\n"
     "by default UTF-8 when it is valid, else Windows-1252\n"
     "(Latin-1), with a word on the encoding uchardet takes\n"
     "it for",
     "With <b>--split-cue</b> or <b>--split-list</b>: read the sheet or the list in the encoding "
     "<i>NAME</i> (such as <b>windows-1251</b>, <b>Shift_JIS</b>, <b>GBK</b>, <b>KOI8-R</b> or "
     "<b>UTF-16LE</b> for a wide sheet without a byte-order mark; a name unknown is a bad value). Without "
     "it, a sheet or a list that is not UTF-8 is read as Windows-1252 (what \"Latin-1\" means in practice, "
     "as web browsers read it), and when uchardet takes it for another encoding, a line on standard error "
     "names it (also with <b>--quiet</b>)."},
    {"list-lengths", nullptr, Role::Modifier, "split-list", nullptr,
     "read the list's times as the lengths of its tracks, one\n"
     "after another from the start (\"Song 4:26\"), not as\n"
     "their starts",
     "With <b>--split-list</b>: read each line's time as the length of its track, the tracks one after "
     "another from the start (<b>Song 4:26</b>), not as where it starts."},
    {"keep-lead-in", nullptr, Role::Modifier, "split-cue split-list split-chapters", nullptr,
     "keep what lies before the first track, label or chapter\n"
     "(a hidden track, a pregap) as a piece of its own, number\n"
     "0; without it, that stretch is in no piece, and a line\n"
     "says so",
     "With <b>--split-cue</b>, <b>--split-list</b> or <b>--split-chapters</b>: keep what lies before the "
     "first track, label or chapter (a hidden track before track 1, a pregap, an intro before the first "
     "time) as a piece of its own, number 0, as rippers name a hidden track. Without it that stretch is "
     "in no piece, and a line says so."},
    {"split-chapters", nullptr, Role::WorkOnSources, nullptr, nullptr,
     "cut one piece per chapter of SOURCE's own ID3v2 tag\n"
     "(CHAP frames, in the order of the top CTOC table), from\n"
     "its start to the next chapter's, titled by the chapter",
     "Cut one piece per chapter of the ID3v2 tag of <i>SOURCE</i> itself, as podcasts and audiobooks carry "
     "them (<b>CHAP</b> frames, in the order of the top <b>CTOC</b> table of contents, or of their starts "
     "without one), from the chapter's start to the next chapter's, the last to the end, each titled by "
     "its chapter's <b>TIT2</b>. A source without chapters is an error (status 1). The pieces' tags never "
     "carry the whole source's chapters."},
    {"split-silence", nullptr, Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE in the middle of each silence; the places\n"
     "found are printed. No silence found: nothing is written,\n"
     "status 1",
     "Cut in the middle of each silence of <i>SOURCE</i> that has sound on both sides, found by decoding "
     "it; the places found are printed. When no silence is found, or every cut would leave a piece shorter "
     "than <b>--min-length</b>, nothing is written and the status is 1."},
    {"min-silence", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "the shortest silence that counts (default 2)",
     "With <b>--split-silence</b>: the shortest silence that counts (by default 2 seconds)."},
    {"threshold", "DB", Role::Modifier, "split-silence split-at split-every split-parts split-cue split-list split-chapters", nullptr,
     "quieter than DB dBFS is silence (default -48); with\n"
     "--split-silence, --snap or --trim-silence",
     "With <b>--split-silence</b>, <b>--snap</b> or <b>--trim-silence</b>: sound quieter than <i>DB</i> "
     "dBFS, decibels relative to full scale (a number below 0: by default -48, that is 48 dB below full "
     "scale), measured 10 ms at a time, is silence."},
    {"min-length", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "a piece shorter than this joins its shorter neighbour\n"
     "(default 10)",
     "With <b>--split-silence</b>: a piece shorter than this joins its shorter neighbour (by default 10 "
     "seconds)."},
    {"snap", "SECONDS", Role::Modifier, "split-at split-every split-parts split-cue split-list", nullptr,
     "move each place to the middle of the longest stretch\n"
     "quieter than --threshold within SECONDS either side\n"
     "(found by decoding SOURCE); the places moved are\n"
     "printed",
     "With <b>--split-at</b>, <b>--split-every</b>, <b>--split-parts</b>, <b>--split-cue</b> or "
     "<b>--split-list</b>: move each place to the middle of the longest stretch quieter than "
     "<b>--threshold</b> within <i>SECONDS</i> either side (of its part within reach, when its middle lies "
     "beyond), found by decoding <i>SOURCE</i>. Each place moved, or left for want of quiet, is printed; "
     "places that would meet once moved stop the run (status 1)."},
    {"trim-silence", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "leave out of each piece the quiet (below --threshold)\n"
     "at its start and at its end, to the sample of the\n"
     "search (10 ms at a time)",
     "Leave out of each piece the quiet at its start and at its end (sound below <b>--threshold</b>, found "
     "10 ms at a time by decoding <i>SOURCE</i>), cut there to the sample; a piece quiet throughout is "
     "kept whole, and a line says so. The pieces then no longer join back into <i>SOURCE</i>."},
    {"output-dir", "DIR", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "write the pieces into DIR (made when missing); by\n"
     "default beside SOURCE",
     "Write the pieces into <i>DIR</i>, which is made when it is missing. Pieces of a sheet or a "
     "<i>SOURCE</i> read from standard input (<i>/dev/stdin</i>, <i>/dev/fd/N</i>) go into the current "
     "folder unless <b>--output-dir</b> names one. Only a regular file (or a link) under a piece's name "
     "is replaced: a folder, a pipe, a device, a socket or an immutable file there stops the work before "
     "anything is written, as do two pieces that would be one file through a linked folder."},
    {"name", "PATTERN", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "name the pieces by PATTERN (default \"Split - {source} -\n"
     "{n}.mp3\", or \"{n} - {title}.mp3\" where a cue sheet, a\n"
     "track list or chapters give titles; \".mp3\", or\n"
     "SOURCE's own \".mp2\", added when missing; a name over\n"
     "255 bytes shortened): {n} is the piece's number, with zeros in\n"
     "front to the width of the count, {title} and\n"
     "{performer} its title and performer, {source}\n"
     "SOURCE's name without its extension, {album} and\n"
     "{artist} the sheet's TITLE and PERFORMER (else the\n"
     "source's album and artist tags), {year} its year,\n"
     "{track} the sheet's TRACK (else {n}), two digits,\n"
     "{start} and {end} its places, mm.ss (03.15), {total}\n"
     "the count. A / makes folders below the pieces' folder\n"
     "(\"{artist}/{album}/{n} {title}\"), made once every\n"
     "check has passed; a field's text never does. A title\n"
     "becomes a name FAT disks take (/ \\ : * ? \" < > | made\n"
     "- or _, dots and blanks at its end left out); names that\n"
     "differ only in letter case are one name. Existing files\n"
     "are replaced (unless --no-overwrite); SOURCE itself,\n"
     "under any name, never is",
     "Name the pieces by <i>PATTERN</i> (by default \"<b>Split - {source} - {n}.mp3</b>\", or \"<b>{n} - "
     "{title}.mp3</b>\" when a cue sheet, a track list or the chapters give the pieces titles; <b>.mp3</b> "
     "is added when a name does not end in it): <b>{n}</b> is the piece's number, with zeros in front to "
     "the width of the count, <b>{title}</b> and <b>{performer}</b> its title and performer, "
     "<b>{source}</b> the name of <i>SOURCE</i> without its extension, <b>{album}</b> the cue sheet's "
     "<b>TITLE</b> (else the album tag of <i>SOURCE</i>), <b>{artist}</b> the sheet's <b>PERFORMER</b> "
     "(else the artist tag of <i>SOURCE</i>), <b>{year}</b> the year tag of <i>SOURCE</i>, <b>{track}</b> "
     "the sheet's <b>TRACK</b> number (else the piece's), two digits, <b>{start}</b> and <b>{end}</b> the "
     "piece's places as <i>mm</i>.<i>ss</i> (whole seconds, the hours rolled into the minutes: "
     "<b>03.15</b>), and <b>{total}</b> the count of pieces. A <b>/</b> in <i>PATTERN</i> makes folders "
     "below the pieces' folder, as in <b>{artist}/{album}/{n} {title}</b>; they are made only once every "
     "check has passed, never by <b>--dry-run</b>. A pattern that starts or ends with <b>/</b>, or holds "
     "an empty, <b>.</b> or <b>..</b> folder, is a bad value; a folder whose fields are empty for a piece "
     "leaves it without a name, which stops the run. A field's text becomes a name that FAT and exFAT "
     "disks take too: \"/\" and \"\\\" become \"-\", <b>: * ? \" < > |</b> and control characters \"_\", "
     "dots and blanks at its end are left out (so a title \".\" or \"..\" is no name), and no title makes "
     "a hidden file. Two names that differ only in letter case are one name, and stop the run as two "
     "pieces of one name do."},
    {"tag", "NAME=VALUE", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "set a tag of every piece, over the source's (once\n"
     "for each NAME): artist, album, albumartist, year,\n"
     "genre, comment, title (the fields of --name expanded:\n"
     "--tag \"title={n}. {title}\") or track ({n}, {track},\n"
     "{total}: --tag \"track={n}/{total}\"). The names'\n"
     "{artist}, {album} and {year} follow it",
     "Set the tag <i>NAME</i> of every piece to <i>VALUE</i>, over what the source and a cue sheet say; "
     "once for each <i>NAME</i>: <b>artist</b>, <b>album</b>, <b>albumartist</b>, <b>year</b>, "
     "<b>genre</b>, <b>comment</b>, <b>title</b> (with the fields of <b>--name</b>: <b>--tag \"title={n}. "
     "{title}\"</b>) or <b>track</b> (with <b>{n}</b>, <b>{track}</b> and <b>{total}</b>). The names' "
     "<b>{artist}</b>, <b>{album}</b> and <b>{year}</b> follow it. Another <i>NAME</i>, one without "
     "<b>=</b>, or <b>--tag</b> with <b>--no-tags</b> or <b>--whole-frames</b> is a bad value.",
     true},
    {"write-cue", "FILE", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "also write the pieces' places and titles as a cue sheet\n"
     "of SOURCE into FILE, to edit and split by with\n"
     "--split-cue; with --dry-run, only the sheet is written",
     "Also write the pieces as a cue sheet of <i>SOURCE</i> into <i>FILE</i>: a <b>FILE</b> line naming "
     "<i>SOURCE</i> from the sheet's folder, and for each piece a <b>TRACK</b> with its title, its "
     "performer when it has one, and <b>INDEX 01</b> at its start, to the nearest 1/75 second (UTF-8, CR "
     "LF). The sheet is checked with the pieces (never written onto <i>SOURCE</i>, the sheet or list read, "
     "or a piece; kept by <b>--no-overwrite</b>). With <b>--dry-run</b> only the sheet is written: after "
     "<b>--split-silence</b>, edit it and split by it with <b>--split-cue</b>. <b>-</b> or "
     "<i>/dev/stdout</i> writes the sheet alone to standard output, naming <i>SOURCE</i> from the current "
     "folder; the report then goes to standard error."},
    {"no-overwrite", nullptr, Role::Modifier,
     "split-bytes split-time song-list split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "replace no file that exists: every name is checked\n"
     "before a byte is written, and the work is refused\n"
     "(status 1), naming the files that exist",
     "With any work that writes files: replace no file that exists. Every name is checked before the first "
     "byte is written, and the work is refused (status 1), naming the files that exist."},
    {"quiet", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", "dry-run",
     "print nothing but errors (no progress line either); not\n"
     "with --dry-run",
     "Print nothing but errors. Without it, the pieces made are printed, and on a terminal a line on "
     "standard error shows how far the work has come and the time left. It cannot be used with "
     "<b>--dry-run</b> (status 2)."},
    {"dry-run", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "print the pieces (number, from, to, file, and\n"
     "\"replaces\" when that file exists; tabs between) and\n"
     "write nothing, after the checks the work makes first",
     "Print the pieces, one a line: the number, where it starts, where it ends and its file, separated by "
     "tabs, and a fifth column <b>replaces</b> when that file exists and the work would replace it; write "
     "nothing. Every file the work would write is checked as the work checks it, in the same place, before "
     "the first byte (the folders, names that are one file by what they lead to, a source, sheet or list "
     "among them, what stands under each name, the cue sheet to write, <b>--no-overwrite</b>), so the dry "
     "run refuses what the work would refuse."},
    {"length", "FILE", Role::Work, nullptr, nullptr,
     "print the exact length of FILE in milliseconds, as a\n"
     "gapless player plays it",
     "Print the exact length, as a gapless player plays it (the LAME tag's delay and padding left out), of "
     "<i>FILE</i> in milliseconds."},
    {"song-list", "FOLDER", Role::Work, nullptr, nullptr,
     "print the song list of FOLDER, one line each; with\n"
     "--output, write it to that file with CR LF line ends",
     "Print the song list of <i>FOLDER</i>, one line each: the names of its MP3 files in the order of the "
     "user's language, grouped under the artist before the separator."},
    {"ext", "TEXT", Role::Modifier, "song-list", "all",
     "list the files whose names match *.TEXT, where * and ?\n"
     "are wildcards and letter case does not count (default\n"
     "MP3; empty: names without an extension)",
     "With <b>--song-list</b>: list the files whose names match the wildcard <b>*.</b><i>text\\fR,\\fP</i> "
     "where <b>*</b> stands for any run of characters and <b>?</b> for any one, and letter case does not "
     "count (<b>mp?</b> lists.mp3 and.mp2 files, <b>tar.gz</b> lists <i>a.tar.gz</i>; by default MP3; an "
     "empty <i>TEXT</i> lists the names without an extension)."},
    {"all", nullptr, Role::Modifier, "song-list", nullptr, "list every file",
     "With <b>--song-list</b>: list every file."},
    {"sep", "TEXT", Role::Modifier, "song-list", "no-sep",
     "group the names under the artist before TEXT (default -)",
     "With <b>--song-list</b>: group the names under the artist before <i>TEXT</i> (by default \"-\")."},
    {"no-sep", nullptr, Role::Modifier, "song-list", nullptr, "list the plain names",
     "With <b>--song-list</b>: list the plain names, ungrouped. "},
};

// The groups the manual page and the help page list the options in, each
// from its first option on.
constexpr OptionGroup kGroups[] = {
    {"split-bytes", "Work without a window", nullptr},
    {"split-at", "Many pieces at once",
     "Each of these cuts <i>SOURCE</i> into pieces that follow one another without a gap, each "
     "sample-exact as <b>--split-time</b> makes it: decoded by a gapless decoder, the pieces join back "
     "into what it plays of <i>SOURCE</i>, sample for sample. Each piece carries the source's tags with "
     "its own over them: its title (its track's, or the source's title followed by \"(<i>n</i>/<i>N</i>)\"), "
     "performer, album and album artist (from a cue sheet), and its track number <i>n</i>/<i>N</i>; a "
     "piece of a source without an ID3v2 tag gets one of its own. <b>--whole-frames</b> cuts at frames "
     "instead (the pieces then join back into the source's frames) and <b>--no-tags</b> leaves the tags "
     "out. The pieces are written beside <i>SOURCE</i> (or into <b>--output-dir</b>), named by "
     "<b>--name</b>. Every name is checked before the first piece is written: two pieces of one name, or "
     "a piece that would be written onto <i>SOURCE</i> (or the cue sheet) under any name, stop the run "
     "before it begins. A piece that cannot be written completely (a full disk, an interruption) leaves "
     "whatever stood under its name whole, and no file of its own; the message says which pieces were "
     "made."},
    {"length", "Length and song list", nullptr},
};

// "--NAME" and its value as --help and the messages show them.
QString spelled(const BatchOption &option)
{
    // The one spelling shared by the usage lines, the list of options and spelledOption:
    // "--split-time FROM-TO" for an option with a value, "--all" for a switch. The lengths of
    // these texts decide where the help breaks its lines, so a longer value name in the table
    // moves the layout too.
    QString text = QStringLiteral("--") + nameOf(option);
    // A null valueName marks a switch. The same field tells run() in BatchCommand.cpp whether the
    // parser should expect a value, so the help and the parser cannot disagree about it.
    if (option.valueName)
        text += QLatin1Char(' ') + QLatin1String(option.valueName);
    return text;
}

// Whether another option names this one as the one it excludes.
bool isExcludedByAnother(const BatchOption &option)
{
    // An exclusion is written in one row only: --quiet names --dry-run, while the row of --dry-run
    // names nothing. To learn whether an option is the named side, the whole table has to be
    // searched. The answer is true for whole-frames, dry-run, all and no-sep.
    for (const BatchOption &other : kOptions) {
        // The null test comes first because a row that excludes nothing has no name to compare.
        // The comparison is by text, since the table links its rows by name and not by pointer.
        if (other.excludes && nameOf(option) == QLatin1String(other.excludes))
            return true;
    }
    // Not named by any row: the option then gets a bracket of its own in the usage, alone or with
    // the option it excludes.
    return false;
}

// Tells whether one argument, taken by itself, spells an option of the table, as "--NAME" or
// "--NAME=VALUE". The name must be complete: "--split" is no match for "--split-at". "--help" and
// "--version" are not in the table and give false.
bool isBatchArgument(QStringView arg)
{
    // A single dash does not count here, so "-length" alone does not ask for work without a
    // window, and neither does a plain file name. The two dashes also guarantee that the slice
    // below starts inside the text or at its end.
    if (!arg.startsWith(QLatin1String("--")))
        return false;
    // Only the first equals sign ends the name, as a value may hold more of them: in
    // "--tag=title=A" it is found at index 5, and the rest is "title=A".
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    // The length is counted from behind the dashes. "--tag=title=A" gives 5 - 2 = 3 characters,
    // "tag"; "--length", with no equals sign, gives 8 - 2 = 6, "length". For "--" or "--=x" the
    // length is 0, and an empty name matches no row. The slice is a view into arg, so nothing is
    // copied for the search.
    return findOption(arg.sliced(2, (equals < 0 ? arg.size() : equals) - 2)) != nullptr;
}

} // namespace

// The name without its dashes, as QCommandLineParser wants it for addOption, isSet and value. The
// messages and spelled put the dashes in front themselves.
QString nameOf(const BatchOption &option)
{
    // Makes a string of its own from the table's characters. The conversion reads one byte as one
    // character, so names in the table have to stay within Latin-1.
    return QString::fromLatin1(option.name);
}

// Looks a row up by its name without dashes. The pointer leads into kOptions, which lives as long
// as the program, so callers may keep it and must not delete it. An unknown name gives null, which
// callers use as an answer: run() in BatchCommand.cpp meets it for --help and --version.
const BatchOption *findOption(QStringView name)
{
    // The loop variable has to be a reference: its address is returned, and a copy would be gone
    // when the function ends.
    for (const BatchOption &option : kOptions) {
        // Whole names are compared, and letter case counts, so "Length" finds nothing. The first
        // match wins, so a second row with the same name could not be reached from here.
        if (name == QLatin1String(option.name))
            return &option;
    }
    // isBatchArgument turns this null into "not ours", which leaves the argument to the program's
    // own command line.
    return nullptr;
}

// The works a modifier may be used with, in the order its row lists them. That order shows in
// messages, which name the works as they come. A row that is itself a work lists none and gives an
// empty list.
QStringList worksOf(const BatchOption &option)
{
    // A null list is replaced by an empty text before the conversion. Skipping empty parts matters
    // then: splitting "" would otherwise give one empty name, and the size would be 1 instead of
    // 0. "split-cue split-list" gives two names, and a size over 1 is what other code takes to
    // mean that an option is shared.
    return QString::fromLatin1(option.worksWith ? option.worksWith : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Derives the usage lines from kOptions alone, so a new row shows up in them without a change
// here. The entries hold pointers into the table and stay usable after the vector itself is gone.
std::vector<BatchUsage> batchUsages()
{
    // The usage of each work: its own options first, then those it shares
    // with other work; an option and the one it excludes as one choice.
    std::vector<BatchUsage> usages;
    // The usages come out in table order, from split-bytes to song-list. Moving a row of the table
    // therefore moves its usage in the help.
    for (const BatchOption &work : kOptions) {
        // A modifier has no usage of its own; it appears inside the usage of each work it serves.
        if (work.role == Role::Modifier)
            continue;
        // The source starts empty and stays so for Role::Work, whose one input is the option's own
        // value, as in "--length FILE".
        BatchUsage usage{&work, QString(), {}};
        // The three notations mirror the counts that run() in BatchCommand.cpp enforces for the
        // same roles. Here it is exactly one, so neither brackets nor dots are shown. A change to
        // one side needs the same change to the other.
        if (work.role == Role::WorkOnSource)
            usage.source = QStringLiteral("SOURCE");
        // The dots stand for one or more: run() refuses an empty list for this role and sets no
        // upper limit.
        if (work.role == Role::WorkOnSources)
            usage.source = QStringLiteral("SOURCE...");
        // The brackets stand for none or one, as for --split-cue, where run() refuses only a
        // second file.
        if (work.role == Role::WorkOnSourceIfGiven)
            usage.source = QStringLiteral("[SOURCE]");
        // Two passes over the same table give the order without sorting. For --song-list the first
        // pass yields --ext with --all and --sep with --no-sep, and the second --output and
        // --no-overwrite, although --output stands before the others in the table.
        for (const bool shared : {false, true}) {
            // The inner loop also meets the rows that are works. Their list of works is empty, so
            // the test below drops them without a look at the role.
            for (const BatchOption &option : kOptions) {
                // The size counts all the works the option serves, not just the one in hand. So
                // --cue-encoding, with two, is a shared option for --split-cue as well as for
                // --split-list.
                const QStringList works = worksOf(option);
                // Drops an option that does not serve this work, or that belongs to the other
                // pass. For --split-silence the first pass keeps --min-silence and --min-length;
                // --threshold, which serves other works too, waits for the second.
                if (!works.contains(nameOf(work)) || (works.size() > 1) != shared)
                    continue;
                // This relies on both options of a pair listing the same works, as the four pairs
                // of the table do. If an excluded option served a work that its partner does not,
                // it would be missing from the usage of that work.
                if (isExcludedByAnother(option))
                    continue; // shown with the option that excludes it
                // A pair holds the option and the one it excludes, or null when it excludes none.
                // findOption also gives null for a name that no row has, so a misspelt excludes
                // would show the option as if it stood alone.
                usage.options.emplace_back(&option, option.excludes ? findOption(QString::fromLatin1(option.excludes))
                                                                     : nullptr);
            }
        }
        // A work without modifiers is kept too: --length has an empty list of options and still
        // gets its line. The usage is moved because it is not used again in this round.
        usages.push_back(std::move(usage));
    }
    // Not kept between calls: the vector is built anew each time and belongs to the caller.
    return usages;
}

// Builds the text in two parts from the same table: first a usage line for each work, then each
// option with its explanation. It returns the text and prints nothing itself. Widths are counted
// in characters of a QString, not in bytes.
QString batchHelpText()
{
    // Ends in a line break, so the first usage starts at the left edge, where its width is counted
    // from.
    QString text = QStringLiteral("Without a window:\n");
    // A usage longer than a terminal's line goes on, indented, before one
    // of its options.
    constexpr qsizetype kLineWidth = 80;
    // Index in text of the first character of the line being written. The difference between
    // text.size() and this index is the number of columns already used, which saves a search for
    // the last line break.
    qsizetype lineStart = 0;
    // Appends one bracketed choice, on a new line when it would not fit. It holds text and
    // lineStart by reference, so it and the loop below work on the same state: the loop sets
    // lineStart for a new usage, and this moves it on at a break.
    const auto add = [&text, &lineStart](const QString &part) {
        // A line may be exactly 80 wide; only more breaks it. The line of --song-list is 31 wide
        // before its options, then 52 and 76 with the first two choices. " [--output FILE]" has 16
        // characters, and 76 + 16 = 92 goes over, so it moves to the next line. The line of
        // --split-bytes ends at 76 and is not broken.
        if (text.size() - lineStart + part.size() > kLineWidth) {
            // Five blanks here and the one that each part begins with put the bracket behind six
            // blanks, deeper than the two in front of "mp3parvane".
            text += QStringLiteral("\n     ");
            // Steps back over the five blanks to the character after the line break, so the
            // indentation counts as part of the new line's width. After " [--output FILE]" the new
            // line of --song-list is 5 + 16 = 21 wide, and " [--no-overwrite]" brings it to 38.
            lineStart = text.size() - 5;
        }
        // Runs with or without a break. A part is not divided, so one wider than the space left
        // after the indentation would stand out past the edge.
        text += part;
    };
    // The loop keeps the returned vector alive until it ends, so the references to its entries
    // hold throughout.
    for (const BatchUsage &usage : batchUsages()) {
        // Has to be set for each usage before anything of it is written. With the old index the
        // width would include the lines above, and the first option would be pushed to a new line
        // without need.
        lineStart = text.size();
        // The program's name, the work and its source are appended directly and not through add,
        // so a break cannot fall between them. They count toward the width all the same, as
        // lineStart lies before them.
        text += QStringLiteral("  mp3parvane ") + spelled(*usage.work);
        // Empty for --length and --song-list, where a blank alone would be left at the end of the
        // text.
        if (!usage.source.isEmpty())
            text += QLatin1Char(' ') + usage.source;
        // The first pointer is the address of a table row and can be followed as it is; the second
        // is null for an option that excludes nothing.
        for (const auto &[option, other] : usage.options) {
            // The separating blank belongs to the part, so that add counts it when it measures the
            // line.
            QString part = QStringLiteral(" [") + spelled(*option);
            // Puts the excluded option into the same bracket, as in "[--no-tags |
            // --whole-frames]". This is the one place in the usage where that option shows, since
            // batchUsages leaves out its own entry.
            if (other)
                part += QStringLiteral(" | ") + spelled(*other);
            // The choice is handed over whole with its closing bracket, so a break falls between
            // choices and not inside one.
            add(part + QLatin1Char(']'));
        }
        // The next usage takes its lineStart right behind this line break.
        text += QLatin1Char('\n');
    }

    // The line break in front leaves an empty line between the usages and the list of options.
    text += QStringLiteral("\nThese options do their work and exit, without a window:\n");
    // Width of the column that holds the option's spelling. With the two blanks before it, the
    // explanations start after 27 characters, which leaves 80 - 2 - 25 = 53 for them.
    constexpr qsizetype kNameColumn = 25;
    // Lists works and modifiers alike in table order, without the headings of kGroups. An excluded
    // option, which shares a bracket above, has an entry of its own here.
    for (const BatchOption &option : kOptions) {
        // Each text laid out anew in what is left of a terminal's line.
        const QString help = QString::fromLatin1(option.help).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The width handed over is the 53 characters right of the name column. Splitting the
        // wrapped text gives its lines singly, so that each can get its own indentation.
        const QStringList lines = wrapWords(help, kLineWidth - 2 - kNameColumn).split(QLatin1Char('\n'));
        // leftJustified fills up with blanks but does not cut. "--split-bytes FIRST:END", the
        // longest spelling in the table, has 23 characters and gets two blanks; one of 25 or more
        // would touch its explanation, and kNameColumn would have to grow. constFirst is valid
        // even for an empty explanation, as split then still returns one empty part.
        text += QStringLiteral("  ") + spelled(option).leftJustified(kNameColumn) + lines.constFirst() + QLatin1Char('\n');
        // Starts at 1 because the first line already stands beside the name. The 27 blanks take
        // the place of the two in front and the name column, so both numbers must stay the same as
        // in the line above.
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(2 + kNameColumn, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
    }
    // The text ends in a line break of its own, so the caller can print it as it is.
    text += QStringLiteral("\nExit status: 0 done, 1 the work failed, 2 a bad option or value.\n");
    return text;
}

// Gives a view of the table without copying it; the rows live as long as the program. The order of
// the rows is part of what callers get: run() in BatchCommand.cpp names conflicting options in
// this order, and the help lists them in it.
std::span<const BatchOption> batchOptions()
{
    // The span takes its length from the array, so no count has to be kept up when a row is added.
    return kOptions;
}

// A group names only the option it starts with, so its extent follows from the order of kOptions.
// The first runs from split-bytes to output, the second from split-at to dry-run, and the last
// from length to the end. A row added to the table falls into the group around it, and the groups
// must keep the order of their first options.
std::span<const OptionGroup> optionGroups()
{
    // A view like that of batchOptions: nothing is copied, and the array outlives its callers.
    return kGroups;
}

// Makes spelled, which is local to this file, available to other files, so that they show an
// option exactly as --help does.
QString spelledOption(const BatchOption &option)
{
    return spelled(option);
}

// Decides between work and window by a plain look at the arguments, before any parser exists. It
// does not know which argument is the value of another, so any that spells an option of the table
// counts. Whether the options make sense together is left to run() in BatchCommand.cpp, which sees
// the same list.
bool requestsBatch(const QStringList &arguments)
{
    // Index 0 is the program's name. A bare "--" ends the options: in "mp3parvane -- --length" the
    // last argument is a file name, and the answer is false. An empty list gives false without
    // reading an entry.
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != u"--"; ++i) {
        // One match settles it, and a modifier counts as much as a work. "--quiet a.mp3" therefore
        // gives true, and run() answers with the works that --quiet needs.
        if (isBatchArgument(arguments[i]))
            return true;
    }
    // Also the answer for --help or --version without an option of the table, which
    // runBatchIfRequested then leaves to its caller. With one of them beside, as in "--help
    // --length F", the answer is true, and run() refuses the two together.
    return false;
}
