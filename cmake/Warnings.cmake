# Warnings for the project's own targets. JUCE's module sources compile in
# quorvane_juce without them: they are not ours to fix.
function(quorvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor)
endfunction()
