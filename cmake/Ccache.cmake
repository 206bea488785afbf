# juce_core expands __DATE__ and __TIME__, so ccache only hits on the JUCE
# modules when it is told to ignore those macros. CCACHE_BASEDIR keeps hits
# across checkouts in different folders, and CCACHE_NOHASHDIR across build
# folders.
find_program(QUORVANE_CCACHE ccache)
if(QUORVANE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${QUORVANE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
