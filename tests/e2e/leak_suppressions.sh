#!/usr/bin/env bash
# The end-to-end tests' LeakSanitizer options suppress a leak inside libdb, as JACK's client library
# leaks when another JACK user holds JACK's metadata store, and no other: a fixture that leaks inside
# libdb ends with status 0, and one that leaks a block of its own is reported.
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

status=0
"$fixture" own > "$log" 2>&1 || status=$?
if ((status == 0)) || ! grep -q "detected memory leaks" "$log"; then
    cat "$log" >&2
    echo "FAIL: a leak of the fixture's own was not reported (status $status)" >&2
    exit 1
fi

echo "PASS: a leak inside libdb is suppressed; a leak of the program's own ends it with status $status"
