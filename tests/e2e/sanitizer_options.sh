# Sourced by the end-to-end tests; $here is their folder.

# The sanitizers' options for the application.
# AddressSanitizer's allocator by default keeps 256 MB of freed memory aside and hands pages back to
# the system every few seconds, so that each of the many short-lived buffers of a repaint is taken
# from fresh pages: page faults and TLB flushes were a third of the application's time in these
# tests, and on a busy core they decide whether a window of real time is met. A smaller quarantine
# still catches a use after free of any buffer freed within the last 16 MB.
# JACK's client library leaks inside libdb when another JACK user holds JACK's metadata store, and
# LeakSanitizer would then end the application with status 1 for a fault that is not its own: leaks
# allocated inside libdb, and only those, are suppressed (leak_suppressions.txt).
use_sanitizer_options() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1
    export LSAN_OPTIONS="suppressions=$here/leak_suppressions.txt:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
