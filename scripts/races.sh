#!/usr/bin/env bash
# Runs Kelmora processes against one file at once and counts what went wrong:
# two saves writing it in place at the same time (is the result one whole
# table?), loads while another process rewrites it in place (did a load read a
# torn table?), and a kill matrix: saves in place on slowed storage killed at a
# random moment (is the old table, the new one, or a recovery copy of the old one
# left; is every cut-off file offered its copy, whole, and nothing offered that is
# whole; does another process looking meanwhile leave the running save's copy
# alone?). Rounds: $1 (20 by default); kills: $2 (a fifth of the rounds, at least 20).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
scripts/install-deps.sh build
cmake --preset test >/dev/null
cmake --build --preset test --target file_driver >/dev/null
driver=$PWD/build-test/tests/io/file_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
slow=$work/slow-storage.so
cc -shared -fPIC -O2 -o "$slow" scripts/slow-storage.c -ldl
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

# Every write and sync under the work folder (the table and the recovery folder) slowed, as on a
# USB stick: a save of 2 MB takes about 2 s, and a kill lands in any of its steps.
slowed=(env LD_PRELOAD="$slow" SLOW_FOLDER="$work" SLOW_BYTES_PER_SECOND=10000000 SLOW_SYNC_MS=250)
kills=${2:-$((rounds / 5 > 20 ? rounds / 5 : 20))}
old=0 old_offered=0 cut=0 cut_offered=0 new=0 new_offered=0 damaged=0 torn_copies=0 looks=0 looks_offered=0
for ((i = 0; i < kills; i++)); do
  rm -rf "$recovery"
  "$driver" save "$table" O 2000000
  "${slowed[@]}" "$driver" save "$table" N 2000000 &
  saver=$!
  # Another Kelmora looks for copies, under the other name, while the save runs.
  sleep "0.$((RANDOM % 10))"
  if kill -0 $saver 2>/dev/null; then
    looks=$((looks + 1))
    [ -z "$("$driver" offered "$work/link.txt")" ] || looks_offered=$((looks_offered + 1))
  fi
  sleep "$((RANDOM % 2)).$((RANDOM % 10))"
  kill -KILL $saver 2>/dev/null || true
  wait $saver 2>/dev/null || true
  left=$("$driver" load "$table" 2>/dev/null || true)
  offered=$("$driver" offered "$work/link.txt")
  while read -r state copy; do
    [ "$state" != damaged ] || damaged=$((damaged + 1))
    [ "$state" != whole ] || [ "$("$driver" load "$copy" 2>/dev/null)" = O ] || torn_copies=$((torn_copies + 1))
  done <<<"$offered"
  case $left in
    O) old=$((old + 1)); [ -z "$offered" ] || old_offered=$((old_offered + 1)) ;;
    N) new=$((new + 1)); [ -z "$offered" ] || new_offered=$((new_offered + 1)) ;;
    *) cut=$((cut + 1)); [ -z "$offered" ] || cut_offered=$((cut_offered + 1)) ;;
  esac
done
echo "saves in place killed on slowed storage: $kills"
echo "  left the old table whole: $old, of which offered a copy: $old_offered"
echo "  left the file cut off: $cut, of which offered a copy: $cut_offered"
echo "  left the new table whole: $new, of which offered a copy: $new_offered"
echo "  copies offered as damaged: $damaged; offered as whole that were not: $torn_copies"
echo "another process looking while the save ran: $looks looks, $looks_offered offered a copy"
