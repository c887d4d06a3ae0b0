#!/bin/sh
# Runs a command as a desktop session would for a screen reader: on a session
# bus of its own, with the accessibility bus that Qt's AT-SPI bridge looks for
# already started (it is only activatable until someone asks for it).
exec dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null &&
  exec "$@"' sh "$@"
