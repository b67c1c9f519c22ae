#!/bin/sh
# Runs a test program on a virtual X display with a session bus and the
# accessibility bus a screen reader uses, where Qt's AT-SPI bridge turns
# accessibility on. Without Xvfb and at-spi2-core the program runs as it is,
# and its tests that need the bridge skip.
set -u
if [ "${1-}" != --inside ]; then
    for tool in Xvfb dbus-run-session dbus-send; do
        command -v "$tool" >/dev/null || exec "$@"
    done
    exec dbus-run-session -- "$0" --inside "$@"
fi
shift

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
# Xvfb writes the display's number once it takes clients.
while [ ! -s "$display_file" ] && kill -0 $xvfb 2>/dev/null; do
    sleep 0.1
done
if [ -s "$display_file" ]; then
    export DISPLAY=":$(cat "$display_file")"
    # Qt looks for a running accessibility bus; asking for its address starts it.
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    fi
fi
"$@"
status=$?
exit $status
