#!/bin/sh
# Runs a test program as a desktop with a screen reader would run it: in a
# D-Bus session of its own with the accessibility bus started, on an Xvfb
# display. Qt's accessibility is on only where that bus is there; the
# session, the bus and the display end with the program.
set -e
exec dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$@" -platform xcb' sh "$@"
