# With QUORVANE_SANITIZE, the project's libraries, tests and tools are built
# with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails the
# test that caused it.
function(quorvane_sanitize target)
    if(QUORVANE_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# One call for every target of the project's own code.
function(quorvane_target target)
    quorvane_warnings(${target})
    quorvane_sanitize(${target})
endfunction()
