# Every JUCE module the program uses compiles once, into the static library
# quorvane_juce, which every target links. JUCE's module targets are INTERFACE
# libraries whose sources would otherwise compile again into each target that
# links them; linking them privately here and re-exporting their include
# directories and definitions keeps one copy.

find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVANE_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)

set(QUORVANE_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_dsp
    juce_graphics
    juce_gui_basics
    juce_gui_extra)

add_library(quorvane_juce STATIC)
# The module sources belong to JUCE; their warnings are not the project's.
target_link_libraries(quorvane_juce
    PRIVATE
        ${QUORVANE_JUCE_MODULES}
        juce::juce_audio_plugin_client_utils
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::QUORVANE_IMAGE_LIBS)

# Every module option in one place. The same definitions reach every target
# that links quorvane_juce, so the headers agree with the compiled library.
set(QUORVANE_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    # The program's identity as a plug-in, read by the standalone shell and
    # the plug-in client utilities. Only the standalone format is built.
    JucePlugin_Build_Standalone=1
    JucePlugin_Build_VST=0
    JucePlugin_Build_VST3=0
    JucePlugin_Build_AU=0
    JucePlugin_Build_AUv3=0
    JucePlugin_Build_AAX=0
    JucePlugin_Build_Unity=0
    JucePlugin_Build_LV2=0
    JUCE_STANDALONE_APPLICATION=1
    JucePlugin_Name="Quorvane"
    JucePlugin_Desc="Quorvane"
    JucePlugin_Manufacturer="Quorvane"
    JucePlugin_ManufacturerWebsite=""
    JucePlugin_ManufacturerEmail=""
    JucePlugin_ManufacturerCode=0x51726e65
    JucePlugin_PluginCode=0x51727661
    JucePlugin_IsSynth=1
    JucePlugin_WantsMidiInput=1
    JucePlugin_ProducesMidiOutput=0
    JucePlugin_IsMidiEffect=0
    JucePlugin_EditorRequiresKeyboardFocus=1
    JucePlugin_Version=${PROJECT_VERSION}
    JucePlugin_VersionString="${PROJECT_VERSION}"
    JucePlugin_VersionCode=0x000100
    JucePlugin_VSTUniqueID=JucePlugin_PluginCode
    JucePlugin_Enable_ARA=0)

target_compile_definitions(quorvane_juce PUBLIC ${QUORVANE_JUCE_DEFINITIONS})

foreach(module IN LISTS QUORVANE_JUCE_MODULES ITEMS juce_audio_plugin_client)
    get_target_property(module_includes ${module} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(module_definitions ${module} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(module_libraries ${module} INTERFACE_LINK_LIBRARIES)
    if(module_includes)
        target_include_directories(quorvane_juce SYSTEM INTERFACE ${module_includes})
    endif()
    if(module_definitions)
        target_compile_definitions(quorvane_juce INTERFACE ${module_definitions})
    endif()
endforeach()

# JUCE's own debug switches follow the build type, as juce_recommended_config_flags would set them.
target_compile_definitions(quorvane_juce PUBLIC
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1 _NDEBUG=1>)

find_package(Threads REQUIRED)
target_link_libraries(quorvane_juce INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
