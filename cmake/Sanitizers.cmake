# QUORVANE_SANITIZE chooses the sanitizers the project's libraries, tests and
# tools are built with; any report fails the test that caused it.
#   address (or ON): AddressSanitizer and UndefinedBehaviorSanitizer, as CI runs.
#   thread: ThreadSanitizer, in JUCE's modules too (see quorvane_sanitize_juce).
#   OFF: none.
string(TOLOWER "${QUORVANE_SANITIZE}" quorvane_sanitize_choice)
if(quorvane_sanitize_choice MATCHES "^(address|on|yes|true|1)$")
    set(QUORVANE_SANITIZER address)
elseif(quorvane_sanitize_choice STREQUAL "thread")
    set(QUORVANE_SANITIZER thread)
elseif(NOT QUORVANE_SANITIZE)
    set(QUORVANE_SANITIZER none)
else()
    message(FATAL_ERROR "QUORVANE_SANITIZE is '${QUORVANE_SANITIZE}': use OFF, address (or ON) or thread")
endif()

function(quorvane_sanitize target)
    if(QUORVANE_SANITIZER STREQUAL "address")
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    elseif(QUORVANE_SANITIZER STREQUAL "thread")
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
endfunction()

# The audio thread and the message thread meet inside JUCE's classes (its
# atomics, spin locks, FIFOs and the message queue). ThreadSanitizer sees only
# the synchronisation compiled with it, so without JUCE instrumented it would
# miss those races and report false ones across them. The address build keeps
# JUCE plain, which lets its objects be shared through ccache with scripts/start.
function(quorvane_sanitize_juce)
    if(QUORVANE_SANITIZER STREQUAL "thread")
        target_compile_options(quorvane_juce PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(quorvane_juce INTERFACE -fsanitize=thread)
    endif()
endfunction()

# One call for every target of the project's own code.
function(quorvane_target target)
    quorvane_warnings(${target})
    quorvane_sanitize(${target})
endfunction()
