#!/usr/bin/env bash
# Fails when a name is defined, for the dynamic linker, in more than one of
# the files given (a program and the shared libraries that it may load):
# each such name would be interposed, one file running the other's code.
set -euo pipefail
names=$(for f in "$@"; do
  nm -D --defined-only "$f" | awk -v file="${f##*/}" '$2 ~ /^[TDBR]$/ { print $3, file }'
done | sort)
twice=$(awk '{ files[$1] = files[$1] " " $2; count[$1]++ }
             END { for (n in count) if (count[n] > 1) print n ":" files[n] }' <<< "$names")
if [ -n "$twice" ]; then
  echo "defined in more than one file:"
  echo "$twice"
  exit 1
fi
echo "$(wc -l <<< "$names") names, each defined once"
