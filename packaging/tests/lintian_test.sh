#!/bin/sh
# lintian_test.sh DEB: lintian --pedantic on the package; any error or warning fails. The
# informational and pedantic tags are shown but pass. Skips (77) when lintian is missing.
set -u
deb="$1"
command -v lintian >/dev/null 2>&1 || {
    echo "SKIP: lintian is missing (Debian: lintian)"
    exit 77
}
[ -f "$deb" ] || {
    echo "FAIL: no package at $deb"
    exit 1
}
# lintian's own status tells only that it ran; what it found is in the tags' letters.
out=$(lintian --pedantic --display-info "$deb" 2>&1)
status=$?
# As root it says on every run that it is run as root.
out=$(printf '%s\n' "$out" | grep -v '^running with root privileges is not recommended!$')
[ -n "$out" ] && printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^[EW]: '; then
    echo "FAIL: lintian reports errors or warnings for $deb"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: lintian ended with status $status"
    exit 1
fi
echo "lintian: no error or warning"
