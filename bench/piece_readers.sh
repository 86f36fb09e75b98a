#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the readers of MP3 files make of the pieces the program cuts: for a
# few sources and cuts, the samples asked for against ffprobe's duration,
# the samples ffmpeg and mpg123 (libmpg123, gapless) decode, and TagLib's
# length. Prints a Markdown table.
#
#   bench/piece_readers.sh [PROGRAM]    (default build/test/app/mp3parvane)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/test/app/mp3parvane}
data=$here/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# TagLib's length in milliseconds, from a small reader built here.
cat > "$work/taglib_length.cpp" <<'CPP'
#include <taglib/fileref.h>
#include <cstdio>
int main(int argc, char **argv)
{
    TagLib::FileRef file(argv[1], true, TagLib::AudioProperties::Accurate);
    std::printf("%d\n", file.isNull() || !file.audioProperties() ? -1 : file.audioProperties()->lengthInMilliseconds());
    return argc > 1 ? 0 : 1;
}
CPP
g++ -O1 -o "$work/taglib_length" "$work/taglib_length.cpp" $(pkg-config --cflags --libs taglib)

channels() { ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 "$1"; }
rate() { ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$1"; }

echo "| source | cut | asked (samples) | ffprobe duration (samples) | ffmpeg decodes | mpg123 decodes | TagLib (ms) | asked (ms) |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
row() {
  local source=$1 range=$2 asked=$3; shift 3
  local piece=$work/piece.mp3
  rm -f "$piece"
  "$program" --split-time "$range" "$data/$source" --output "$piece" "$@" > /dev/null 2>&1 || {
    echo "| $source | \`$range $*\` | $asked | not made | | | | |"; return; }
  local ch sr duration ffmpeg mpg taglib
  ch=$(channels "$piece"); sr=$(rate "$piece")
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$piece" 2>/dev/null || true)
  duration=$(python3 -c "print(round(float('${duration:-nan}') * $sr) if '${duration}' not in ('', 'N/A') else 'none')")
  ffmpeg=$( (ffmpeg -v quiet -nostdin -i "$piece" -f s16le - 2>/dev/null || true) | wc -c)
  [ "$ffmpeg" -gt 0 ] && ffmpeg=$((ffmpeg / 2 / ch)) || ffmpeg="fails to open"
  mpg=$(( $(mpg123 -q -s "$piece" 2>/dev/null | wc -c) / 2 / ch ))
  taglib=$("$work/taglib_length" "$piece")
  local askedMs=-
  [ "$asked" != - ] && askedMs=$((asked * 1000 / sr))
  echo "| $source | \`$range $*\` | $asked | $duration | $ffmpeg | $mpg | $taglib | $askedMs |"
}

for source in cbr.mp3 vbr_xing.mp3 cbr24k.mp3 vbri.mp3; do
  sr=$(rate "$data/$source")
  row "$source" 0smp+1smp 1
  row "$source" 0smp+441smp 441
  row "$source" 1000smp+1smp 1
  row "$source" 1000smp+441smp 441
  row "$source" 20000smp+1152smp 1152
  row "$source" 20000smp+1323smp 1323
  row "$source" 100-1100 $((sr))
  row "$source" 100-1100 - --whole-frames
done
# Layer II: cut at the frames that hold the places, whole frames of 1,152
# samples, so nothing exact is asked.
row layer2.mp2 100-1100 -
row layer2.mp2 0-500 -
