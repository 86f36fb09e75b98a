#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real cue sheets, label files and track lists of tests/data/sheets/real
# (where each came from: tests/data/sheets/README.md), each read by the
# program against a silent recording long enough for it (made here with sox
# and lame): whether it is accepted, and the pieces its dry run lists with
# what it says it leaves out, to hold against the times the file gives.
#
#   bench/plan_inputs.sh [PROGRAM]    (default build/test/app/mp3parvane)
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/test/app/mp3parvane}
real=$here/tests/data/sheets/real
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A recording of silence, SECONDS long, at 8 kbit/s.
silence() { sox -n -r 8000 -c 1 -t wav - trim 0 "$1" 2>/dev/null | lame --quiet -b 8 -m m - "$2"; }
silence 3700 "$work/hour.mp3"
silence 43560 "$work/day.mp3"

for file in "$real"/*; do
    name=$(basename "$file")
    source=$work/hour.mp3
    grep -q '^43' "$file" && source=$work/day.mp3
    case $name in
    *.cue) arguments=(--split-cue "$file" "$source") ;;
    lengths.txt) arguments=(--split-list "$file" "$source" --list-lengths) ;;
    *) arguments=(--split-list "$file" "$source") ;;
    esac
    echo "## $name"
    "$program" "${arguments[@]}" --dry-run 2>&1 | cut -f1-3
    echo "status ${PIPESTATUS[0]}"
done
