# juce_core expands __DATE__ and __TIME__, so ccache only hits on the JUCE
# modules when it is told to ignore those macros. CCACHE_BASEDIR keeps hits
# across checkouts in different folders, and CCACHE_NOHASHDIR across build
# folders: scripts/start and scripts/test build JUCE with the same flags, so
# the second of them takes its JUCE objects from the cache.
find_program(QUORVANE_CCACHE ccache)
if(QUORVANE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${QUORVANE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})

    # The base directory makes ccache hand the compiler source paths relative
    # to the build folder ("../../tests/..."), and __FILE__ with them, so test
    # failures would name files from inside the build folder. Strip that
    # prefix: they then read from the repository root ("tests/...").
    file(RELATIVE_PATH quorvane_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    string(REGEX REPLACE "/$" "" quorvane_source_from_build "${quorvane_source_from_build}")
    if(quorvane_source_from_build)
        add_compile_options(-fmacro-prefix-map=${quorvane_source_from_build}/=)
    endif()
endif()
