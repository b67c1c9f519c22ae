#!/usr/bin/env bash
# Runs Kelmora processes against one file at once and counts what went wrong:
# two saves writing it in place at the same time (is the result one whole
# table?), loads while another process rewrites it in place (did a load read a
# torn table?), and saves killed part-way (is the old table, the new one, or a
# recovery copy of the old one left, and is every copy named as a whole one
# whole?). Rounds: $1 (20 by default; the kills take a fifth of that at least 20).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
scripts/install-deps.sh build
cmake --preset test >/dev/null
cmake --build --preset test --target file_driver >/dev/null
driver=$PWD/build-test/tests/io/file_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
recovery=$XDG_DATA_HOME/file_driver/recovery
table=$work/table.txt
# A second hard link makes every save write the file in place.
"$driver" save "$table" O 1000
ln "$table" "$work/link.txt"

mixed=0
for ((i = 0; i < rounds; i++)); do
  "$driver" save "$table" A 4000000 & "$driver" save "$table" B 4000000 & wait
  case $("$driver" load "$table") in A | B) ;; *) mixed=$((mixed + 1)) ;; esac
done
echo "two saves in place at once: $mixed of $rounds rounds left a mixed or torn table"

torn=0
( for ((i = 0; i < rounds; i++)); do "$driver" save "$table" "$( ((i % 2)) && echo A || echo B)" 4000000; done ) &
writer=$!
loads=0
while kill -0 $writer 2>/dev/null; do
  case $("$driver" load "$table" 2>/dev/null) in A | B | O) ;; *) torn=$((torn + 1)) ;; esac
  loads=$((loads + 1))
done
echo "loads during saves in place: $torn of $loads loads read a mixed or torn table"

lost=0
cut=0
torn_copies=0
kills=$((rounds / 5 > 20 ? rounds / 5 : 20))
for ((i = 0; i < kills; i++)); do
  rm -rf "$recovery"
  "$driver" save "$table" O 60000000
  "$driver" save "$table" N 60000000 &
  sleep "0.$((RANDOM % 10))"
  kill -KILL $! 2>/dev/null || true
  wait $! 2>/dev/null || true
  left=$("$driver" load "$table" 2>/dev/null || true)
  # A whole copy has its own name beside its record; a part copied is named .partial.
  copies=$(ls "$recovery" 2>/dev/null | grep -v -e '\.path$' -e '\.partial$' || true)
  for copy in $copies; do
    [ "$("$driver" load "$recovery/$copy" 2>/dev/null)" = O ] || torn_copies=$((torn_copies + 1))
  done
  if [ "$left" != O ] && [ "$left" != N ]; then
    cut=$((cut + 1))
    [ -n "$copies" ] || lost=$((lost + 1))
  fi
done
echo "saves in place killed: $cut of $kills left the file cut off; $lost of those left no recovery copy of the old table"
echo "recovery copies named as whole ones that were not: $torn_copies"
