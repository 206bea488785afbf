#!/usr/bin/env bash
# The end-to-end tests' LeakSanitizer options suppress a leak inside libdb, as JACK's client library
# leaks when another JACK user holds JACK's metadata store, and no other: a fixture that leaks inside
# libdb ends with status 0, and one that leaks a block of its own or inside libdbus is reported.
#
# Usage: leak_suppressions.sh <path to the leak fixture>
set -euo pipefail

fixture=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sanitizer_options.sh"
use_sanitizer_options

log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
"$fixture" libdb > "$log" 2>&1 || status=$?
if ((status != 0)) || grep -q LeakSanitizer "$log"; then
    cat "$log" >&2
    echo "FAIL: a leak inside libdb ended the fixture with status $status" >&2
    exit 1
fi

# A leak anywhere else is reported: one of the program's own, and one inside libdbus, whose name a
# suppression of "libdb" alone would match too.
for where in own libdbus; do
    status=0
    "$fixture" "$where" > "$log" 2>&1 || status=$?
    if ((status == 0 || status == 3)) || ! grep -q "detected memory leaks" "$log"; then
        cat "$log" >&2
        echo "FAIL: a leak ($where) was not reported (status $status)" >&2
        exit 1
    fi
done

echo "PASS: a leak inside libdb is suppressed; a leak of the program's own or inside libdbus ends it with status $status"
