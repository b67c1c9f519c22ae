#!/bin/sh
# Runs a test program on a virtual 1280x1024 X display, as on a desktop:
#   --window-manager     under openbox, which frames windows when it chooses
#   --taskbar            with the window manager keeping the screen's bottom 48
#                        pixels free, as for a taskbar
#   --accessibility-bus  with a session bus and the accessibility bus a screen
#                        reader uses, where Qt's AT-SPI bridge turns on
# Where Xvfb, or what an option needs, is missing, the program runs as it is
# and its tests that need these skip.
set -u
has() { command -v "$1" >/dev/null; }
has Xvfb || exec "$@"
case " $* " in
*" --accessibility-bus "*)
    # A bus of its own, gone with the test.
    if [ -z "${ON_VIRTUAL_DISPLAY_SESSION-}" ] && has dbus-run-session && has dbus-send; then
        ON_VIRTUAL_DISPLAY_SESSION=1 exec dbus-run-session -- "$0" "$@"
    fi
    ;;
esac
window_manager=false
taskbar=false
accessibility_bus=false
while :; do
    case "${1-}" in
    --window-manager) window_manager=true ;;
    --taskbar) taskbar=true ;;
    --accessibility-bus) accessibility_bus=true ;;
    *) break ;;
    esac
    shift
done
if $window_manager && ! has openbox; then exec "$@"; fi
if $accessibility_bus && [ -z "${ON_VIRTUAL_DISPLAY_SESSION-}" ]; then exec "$@"; fi

ready=$(mktemp)
config=$(mktemp)
children=
trap 'kill $children 2>/dev/null; rm -f "$ready" "$config"' EXIT
# Xvfb writes the display's number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
children=$!
while [ ! -s "$ready" ] && kill -0 $children 2>/dev/null; do
    sleep 0.1
done
if [ ! -s "$ready" ]; then
    "$@"
    exit
fi
export DISPLAY=":$(cat "$ready")" QT_QPA_PLATFORM=xcb

if $window_manager; then
    : >"$ready"
    bottom=0
    $taskbar && bottom=48
    cat >"$config" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$bottom</bottom><left>0</left><right>0</right></margins>
</openbox_config>
CONFIG
    openbox --config-file "$config" --startup "sh -c 'echo up >$ready'" >/dev/null 2>&1 &
    children="$children $!"
    while [ ! -s "$ready" ] && kill -0 $! 2>/dev/null; do
        sleep 0.1
    done
fi
# Qt looks for a running accessibility bus; asking for its address starts it.
if $accessibility_bus \
    && dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
"$@"
status=$?
exit $status
