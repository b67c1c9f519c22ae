#!/usr/bin/env bash
# Builds Kelmora for Windows (scripts/windows.sh) and tests it under Wine: the
# Qt Test programs through ctest, then a smoke run of the real kelmora.exe on a
# virtual screen: start, load a table file through the file dialog, store a
# cell, save. The saved bytes must equal those of the Linux build after the
# same steps. Leaves a screenshot of each run in build-windows/smoke/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows.sh

build=build-windows
smoke=$PWD/$build/smoke

# Wine takes its Windows locale from the Unix one: the tests run as on an
# English system (ANSI code page 1252), the smoke run as on a Japanese one.
if ! locale -a | grep -qx ja_JP.utf8; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
# A Wine of its own, set up afresh, with no question about Mono or Gecko.
export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
LANG=C.UTF-8 wineboot --init >/dev/null 2>&1
wineserver --wait

# Waits up to 60 seconds until the given command succeeds.
await() {
  local i
  for ((i = 0; i < 300; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "timed out waiting for: $*" >&2
  return 1
}

# A virtual screen with a window manager, for the smoke run and for the tests
# that draw with Windows' own platform.
source scripts/virtual-screen.sh
start_virtual_screen 1024x768
await xdotool getmouselocation
openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill $openbox $virtual_screen 2>/dev/null || true; wineserver --kill 2>/dev/null || true' EXIT

cmake --build --preset windows
LANG=C.UTF-8 ctest --preset windows

# The Linux build, as scripts/run.sh makes it.
cmake --preset release >/dev/null
cmake --build --preset release

rm -rf "$smoke"
mkdir -p "$smoke/linux" "$smoke/windows"
# A table in Shift_JIS, as Windows programs write it; the last column holds a comma.
iconv -f UTF-8 -t CP932 >"$smoke/table.txt" <<'TABLE'
ヴィンテージ腕時計 自動巻き,12500,tanaka_2024,tanaka@example.jp,○,○,済,追跡番号あり
文庫本まとめ売り 20冊,1800,book_lover,books@example.jp,○,○,
ゲーム機 本体のみ（動作確認済）,8200,game_fan99,fan99@example.jp,○,,
TABLE
sed -i 's/$/\r/' "$smoke/table.txt"
cp "$smoke/table.txt" "$smoke/linux/table.txt"
cp "$smoke/table.txt" "$smoke/windows/table.txt"

active_is() { [ "$(xdotool getactivewindow)" = "$1" ]; }
active_is_not() { [ "$(xdotool getactivewindow)" != "$1" ]; }

# Answers the file dialog that the key $2 opens in the main window $1 with the name $3.
answer_dialog() {
  xdotool windowactivate --sync "$1" key "$2"
  await active_is_not "$1"
  sleep 1
  xdotool type --delay 20 "$3"
  xdotool key Return
  await active_is "$1"
}

# The steps, in the program the rest of the arguments start. $1: the folder;
# $2: that folder as the program names it.
smoke_run() {
  local dir=$1 shown=$2 window
  shift 2
  "$@" >"$dir/output.log" 2>&1 &
  local program=$!
  await xdotool search --onlyvisible --name '^Kelmora$'
  window=$(xdotool search --onlyvisible --name '^Kelmora$' | head -1)
  answer_dialog "$window" ctrl+l "$shown/table.txt"
  # Row 4 of the first column, clicked twice: the first click may only close the
  # file name completer the dialog left open. Enter moves into the entry box;
  # Enter there stores its text.
  sleep 1
  xdotool mousemove --window "$window" 120 138 click 1
  sleep 1
  xdotool mousemove --window "$window" 120 138 click 1
  sleep 1
  xdotool key Return
  xdotool type --delay 20 "Nikon F3 body only"
  xdotool key Return
  sleep 1
  xdotool mousemove 0 0
  import -window "$window" -frame "$dir/window.png"
  answer_dialog "$window" ctrl+s "$shown/saved.txt"
  await test -s "$dir/saved.txt"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

echo "smoke run: the Linux build" >&2
LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb smoke_run "$smoke/linux" "$smoke/linux" build/src/kelmora
echo "smoke run: kelmora.exe under Wine" >&2
LANG=ja_JP.UTF-8 smoke_run "$smoke/windows" "Z:${smoke//\//\\}\\windows" wine "$build/zip/kelmora-windows-x64/kelmora.exe"

cmp "$smoke/linux/saved.txt" "$smoke/windows/saved.txt"
cmp <(head -c "$(stat -c %s "$smoke/table.txt")" "$smoke/windows/saved.txt") "$smoke/table.txt"
sed -n 4p "$smoke/windows/saved.txt" | grep -qx $'Nikon F3 body only,,,,,,\r'
echo "smoke run OK: kelmora.exe saved the same $(stat -c %s "$smoke/windows/saved.txt") bytes as the Linux build"
