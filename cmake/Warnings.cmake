# Warnings for the project's own targets. JUCE's module sources compile in
# quorvane_juce without them: they are not ours to fix. Clang (the fuzzing
# build) has no -Wshadow=local; its -Wshadow would also flag members.
function(quorvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor)
endfunction()
