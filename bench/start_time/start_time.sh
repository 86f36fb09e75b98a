#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time of the program against a bare Qt window of the same size:
# both are started ROUNDS times, taking turns, on one Xvfb display, and each
# start is timed by start_watch from the start of the process to its window
# being mapped. Prints every start, the medians and their ratio.
#
#     bench/start_time/start_time.sh BUILD_DIR [ROUNDS]
#
# BUILD_DIR is a Release build of the project; ROUNDS defaults to 40. Needs
# Xvfb (Debian: xvfb), started here on a free display of its choosing
# (xvfb-run -a can pick a display that another run takes at the same
# time). The program runs with a configuration
# folder of its own in a temporary folder, so no settings of yours are read
# or written.
set -euo pipefail

build="$(cd "${1:?usage: $0 BUILD_DIR [ROUNDS]}" && pwd)"
rounds="${2:-40}"
watch="$build/bench/start_time/start_watch"
bare="$build/bench/start_time/bare_window"
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 640x720x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $xvfb; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for ((i = 0; i < 100; i++)); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"
# A copy of the program, so that the window size it stores beside itself
# is its own.
cp "$build/app/mp3parvane" "$build/app/mp3parvane-window.so" "$tmp/"
# The window as an executable of its own behind a launcher, when built.
launcher=""
if [ -x "$build/bench/start_time/window_launcher" ]; then
  cp "$build/bench/start_time/window_launcher" "$build/bench/start_time/window_program" "$tmp/"
  launcher="$tmp/window_launcher"
fi
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME"
# One start of each, not timed: the files are in the page cache from then on.
"$watch" "$bare" >/dev/null
"$watch" "$tmp/mp3parvane" >/dev/null
"$watch" "$bare" --text >/dev/null
contenders="bare text program"
if [ -n "$launcher" ]; then
  "$watch" "$launcher" >/dev/null
  contenders="bare text program launcher"
fi
for which in $contenders; do : >"$tmp/$which.txt"; done
for ((i = 1; i <= rounds; i++)); do
  order="$contenders"
  if ((i % 2 == 0)); then order="$(echo "$contenders" | tr ' ' '\n' | tac | tr '\n' ' ')"; fi
  for which in $order; do
    case "$which" in
      bare) t="$("$watch" "$bare")" ;;
      text) t="$("$watch" "$bare" --text)" ;;
      program) t="$("$watch" "$tmp/mp3parvane")" ;;
      launcher) t="$("$watch" "$launcher")" ;;
    esac
    echo "$t" >>"$tmp/$which.txt"
    printf 'round %d: %-7s %s s\n' "$i" "$which" "$t"
  done
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
b="$(median "$tmp/bare.txt")"
p="$(median "$tmp/program.txt")"
echo "medians over $rounds starts: bare window $b s, program $p s"
awk -v p="$p" -v b="$b" 'BEGIN { printf "ratio program/bare window: %.2f\n", p / b }'
t="$(median "$tmp/text.txt")"
echo "bare window with a line of text: $t s"
awk -v p="$p" -v t="$t" 'BEGIN { printf "ratio program/bare window with text: %.2f\n", p / t }'
if [ -n "$launcher" ]; then
  l="$(median "$tmp/launcher.txt")"
  echo "window as an executable of its own behind a launcher: $l s"
  awk -v l="$l" -v b="$b" 'BEGIN { printf "ratio launcher and window program/bare window: %.2f\n", l / b }'
fi
