#!/usr/bin/env bash
# Writes the MP3 files the player tests open into tests/data/.
# The files are committed, so the tests need neither lame nor sox; run this
# again only to change a fixture. Needs: sox, lame, ffmpeg, head, printf.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$HERE"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
rm -f "$OUT"/*.mp3 "$OUT"/*.mp2

LAME=(lame --quiet --noreplaygain)

# Sources: a short two-tone chord and some noise, so that VBR really varies.
sox -n -r 44100 -c 2 -b 16 "$TMP/tone44.wav" synth 1.5 sine 440 sine 660 fade 0 1.5 0.2
sox -n -r 44100 -c 2 -b 16 "$TMP/mix44.wav" synth 1.2 pinknoise synth 1.2 sine amod 3 gain -6
sox -n -r 22050 -c 1 -b 16 "$TMP/tone22.wav" synth 1 sine 300
sox -n -r 8000 -c 1 -b 16 "$TMP/tone8.wav" synth 1.3 sine 500

# Well-formed files.
"${LAME[@]}" -b 96 --resample 44.1 "$TMP/tone44.wav" "$OUT/cbr.mp3"    # CBR, with Info frame
"${LAME[@]}" -b 64 "$TMP/tone44.wav" "$OUT/cbr24k.mp3"                 # MPEG 2, 24 kHz stereo
"${LAME[@]}" -b 96 --resample 44.1 -t "$TMP/tone44.wav" "$OUT/cbr_noinfo.mp3" # CBR, no Info frame
"${LAME[@]}" -V 6 "$TMP/mix44.wav" "$OUT/vbr_xing.mp3"                # VBR, with Xing frame
"${LAME[@]}" -V 6 -t "$TMP/mix44.wav" "$OUT/vbr_noxing.mp3"           # VBR, no Xing frame
"${LAME[@]}" -b 16 -m m "$TMP/tone8.wav" "$OUT/mono8k.mp3"             # MPEG 2.5, 8 kHz mono
"${LAME[@]}" -b 32 -m m "$TMP/tone22.wav" "$OUT/mono22k.mp3"           # MPEG 2, 22.05 kHz mono
"${LAME[@]}" -b 96 --resample 44.1 --tt "Tagged" --ta "Parvane" --pad-id3v2-size 65536 \
    "$TMP/tone44.wav" "$OUT/id3v2_large.mp3"                           # 64 KB ID3v2 tag
"${LAME[@]}" -V 6 --resample 24 "$TMP/mix44.wav" "$OUT/vbr24k.mp3"    # MPEG 2 VBR, with Xing frame and LAME tag
"${LAME[@]}" -b 32 --resample 48 "$TMP/mix44.wav" "$OUT/cbr32k48.mp3" # MPEG 1 at its lowest bitrate: a deep reservoir
"${LAME[@]}" -V 4 -m m "$TMP/mix44.wav" "$OUT/vbr_mono.mp3"            # MPEG 1 mono VBR, with Xing frame
"${LAME[@]}" -V 4 -m m --resample 22.05 "$TMP/mix44.wav" "$OUT/vbr22k_mono.mp3" # MPEG 2 mono VBR
"${LAME[@]}" -V 6 -p "$TMP/mix44.wav" "$OUT/vbr_crc.mp3"               # VBR, every frame with a CRC

# Layer II, as broadcast and DAB recordings are: frames that borrow nothing
# from the frames before them. ffmpeg encodes no layer I.
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=2" -ac 2 \
    -c:a mp2 -b:a 128k -fflags +bitexact -map_metadata -1 -f mp2 -y "$OUT/layer2.mp2"

# Free-format streams: frames that state no bit rate. The scan reads the
# first (through libmpg123), not the second.
sox -n -r 44100 -c 2 -b 16 "$TMP/short44.wav" synth 0.4 sine 440
sox -n -r 44100 -c 2 -b 16 "$TMP/long44.wav" synth 0.8 sine 440
"${LAME[@]}" --freeformat -b 200 "$TMP/short44.wav" "$OUT/free_format.mp3"
"${LAME[@]}" --freeformat -b 400 "$TMP/long44.wav" "$OUT/free_format_long.mp3"

# A cover picture (a 1 x 1 PNG) in the ID3v2 tag, and an ID3v1 tag at the end.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\nIDATx\x9cc\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xaeB`\x82' \
    > "$TMP/cover.png"
"${LAME[@]}" -V 6 --add-id3v2 --tt "Whole Song" --ta "Parvane" --tl "Fixtures" --tn 3/12 --ti "$TMP/cover.png" \
    "$TMP/mix44.wav" "$OUT/tagged.mp3"
# An ID3v2 title longer than the 30 characters of the ID3v1 tag behind it.
"${LAME[@]}" -b 16 -m m --add-id3v2 --tt "A Rather Long Concert Title That Runs On" --ta "Parvane" --tl "Fixtures" \
    "$TMP/tone8.wav" "$OUT/long_title.mp3"

# ID3v1 and APEv2 at the end: audio, then the APE tag, then ID3v1.
ape_item() { # key value
    local v="$2"
    printf "$(printf '\\x%02x\\x00\\x00\\x00' "${#v}")\\x00\\x00\\x00\\x00%s\\x00%s" "$1" "$v"
}
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"; }
ape_tag() { # items file -> full APEv2 tag (header, items, footer)
    local items="$1" size
    size=$(( $(stat -c %s "$items") + 32 ))
    { printf 'APETAGEX'; le32 2000; le32 "$size"; le32 2; le32 $((0xA0000000)); printf '\0\0\0\0\0\0\0\0'
      cat "$items"
      printf 'APETAGEX'; le32 2000; le32 "$size"; le32 2; le32 $((0x80000000)); printf '\0\0\0\0\0\0\0\0'; }
}
id3v1() { # title
    { printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s%-30.30s' "$1" "Parvane" "Fixtures" "2024" "test"; printf '\x0c'; } \
        | tr ' ' '\0'
}
{ ape_item Title "Tagged at the end"; ape_item Artist "Parvane"; } > "$TMP/items"
{ cat "$OUT/cbr_noinfo.mp3"; ape_tag "$TMP/items"; id3v1 "End tags"; } > "$OUT/ape_id3v1.mp3"

# Damaged files.
size=$(stat -c %s "$OUT/cbr.mp3")
head -c $((size / 2 + 77)) "$OUT/cbr.mp3" > "$OUT/truncated.mp3"          # ends mid-frame
{ head -c $((size / 2)) "$OUT/cbr_noinfo.mp3"; head -c 3000 /dev/urandom
  tail -c +$((size / 2 + 1)) "$OUT/cbr_noinfo.mp3"; } > "$OUT/junk_middle.mp3"  # 3 KB of junk mid-file
{ printf 'ID3\x03\x00\x00\x7f\x7f\x7f\x7f'; cat "$OUT/cbr_noinfo.mp3"; } > "$OUT/id3v2_huge_size.mp3"
cat "$OUT/cbr.mp3" "$OUT/mono22k.mp3" > "$OUT/rate_change.mp3"           # 44.1 kHz stereo, then 22.05 kHz mono
# Cut from another file at its 20th frame, by bytes: no header, and its first
# frame borrows main data from a frame that is not there.
at=$(LC_ALL=C grep -obUaP '\xff\xfb[\x70\x72]' "$OUT/cbr_noinfo.mp3" | sed -n 20p | cut -d: -f1)
tail -c +$((at + 1)) "$OUT/cbr_noinfo.mp3" > "$OUT/headless.mp3"

# Tones and pauses at known places, for finding silence (22.05 kHz mono,
# MPEG 2): 0.4 s of silence at the start, then tones with, between them,
# 1 s of silence from 2.0 s, 0.6 s of noise at -65 dBFS from 4.2 s, 0.8 s of a
# quiet tone at -40 dBFS from 5.8 s, 1.4 s of silence from 7.6 s, and 0.3 s of
# silence at the end (10.3 s in all). VBR, so that a LAME tag says where
# the audio starts and ends (a CBR frame this small has no room for one).
tone() { sox -n -r 22050 -c 1 -b 16 "$TMP/$1.wav" synth "$2" sine "$3" gain "$4" fade 0.01 "$2" 0.01; }
quiet() { sox -n -r 22050 -c 1 -b 16 "$TMP/$1.wav" trim 0 "$2"; }
quiet p0 0.4; tone t1 1.6 440 -6; quiet p1 1.0; tone t2 1.2 660 -6
sox -n -r 22050 -c 1 -b 16 "$TMP/p2.wav" synth 0.6 whitenoise gain -65
tone t3 1.0 550 -6; tone p3 0.8 500 -40; tone t4 1.0 440 -6; quiet p4 1.4; tone t5 1.0 770 -6; quiet p5 0.3
sox "$TMP"/{p0,t1,p1,t2,p2,t3,p3,t4,p4,t5,p5}.wav "$TMP/pauses.wav"
"${LAME[@]}" -V 7 -m m --resample 22.05 "$TMP/pauses.wav" "$OUT/pauses.mp3"
# The same pauses in stereo (joint stereo, both channels alike).
sox "$TMP/pauses.wav" -c 2 "$TMP/pauses_stereo.wav"
"${LAME[@]}" -V 7 --resample 22.05 "$TMP/pauses_stereo.wav" "$OUT/pauses_stereo.mp3"
head -c 313 "$OUT/cbr_noinfo.mp3" > "$OUT/one_frame.mp3"                # its first frame alone: 26 ms

# A VBRI header frame, as older Fraunhofer encoders write, in front of the
# frames of cbr_noinfo.mp3, behind an ID3v2 tag: a silent frame of their
# format with "VBRI" 36 bytes in, version 1, delay 0, quality 75, the bytes
# from it to the end, the 59 frames behind it, and no seek table.
be() { # value bytes
    local i
    for ((i = $2 - 1; i >= 0; i--)); do printf "\\x$(printf %02x $(($1 >> (8 * i) & 255)))"; done
}
{ printf 'ID3\x04\x00\x00\x00\x00\x00\x20TIT2\x00\x00\x00\x06\x00\x00\x03VBRI\x00'; head -c 16 /dev/zero
  head -c 4 "$OUT/cbr_noinfo.mp3"; head -c 32 /dev/zero
  printf 'VBRI'; be 1 2; be 0 2; be 75 2; be $((313 + $(stat -c %s "$OUT/cbr_noinfo.mp3"))) 4; be 59 4
  be 0 2; be 1 2; be 2 2; be 0 2; head -c $((313 - 36 - 26)) /dev/zero
  cat "$OUT/cbr_noinfo.mp3"; } > "$OUT/vbri.mp3"

# Files without any MPEG audio.
head -c 4096 /dev/urandom > "$OUT/random.mp3"
printf 'This is a text file that only pretends to be an MP3 file.\nNothing to hear here.\n' > "$OUT/text.mp3"
: > "$OUT/empty.mp3"
{ printf 'ID3\x04\x00\x00\x00\x00\x00\x20TIT2\x00\x00\x00\x06\x00\x00\x03Tag!\x00'; head -c 16 /dev/zero; } > "$OUT/tag_only.mp3"

ls -l "$OUT"
