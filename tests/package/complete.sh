#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints, one a line and sorted, what pressing Tab offers after LINE in the
# current folder, with the completion file COMPLETION loaded the way bash
# loads it (over bash-completion). Folders end in "/".
#
# complete.sh COMPLETION 'LINE'
source /usr/share/bash-completion/bash_completion
source "$1" || exit 3
line=$2

# The function registered for the program's name.
registration=$(complete -p mp3parvane 2>/dev/null) || {
    echo "no completion registered for mp3parvane" >&2
    exit 3
}
function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registration")

read -ra COMP_WORDS <<<"$line"
[[ -z $line || $line == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
"$function" mp3parvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"

for offer in "${COMPREPLY[@]}"; do
    if [[ -d $offer ]]; then
        echo "$offer/"
    else
        echo "$offer"
    fi
done | LC_ALL=C sort
