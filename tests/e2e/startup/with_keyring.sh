#!/bin/sh
# Runs a command inside a private D-Bus session with gnome-keyring's Secret Service, its login keyring
# created and unlocked with a throwaway password (an empty one makes the daemon ask for one in a prompt,
# which cannot show here) in a temporary folder that goes afterwards. The daemon ends with the session.
# Without dbus-run-session or gnome-keyring the command runs as it is and the keyring test says it skipped.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    exec "$@"
fi
data=$(mktemp -d)
XDG_DATA_HOME="$data" dbus-run-session -- sh -c '
    printf "quillforge-test" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1
    exec "$@"' sh "$@"
status=$?
rm -rf "$data"
exit $status
