# The DSP as a static library, linked by the plug-in, the tests and the tools. It needs only
# juce_core and juce_audio_basics, so engine tests build without any GUI module.
set(PLENTH_ENGINE_SOURCES
    source/Engine/Params.h
    source/Engine/Seeds.h source/Engine/StreamingServices.h
    source/Engine/Controls.h
    source/Engine/DisplayFeed.h
    source/Engine/Voicing.h
    source/Engine/VectorMaths.h
    source/Engine/DelayLine.h
    source/Engine/DamagedSamples.h
    source/Engine/Biquad.cpp source/Engine/Biquad.h
    source/Engine/LoudnessMeter.cpp source/Engine/LoudnessMeter.h
    source/Engine/TruePeak.cpp source/Engine/TruePeak.h
    source/Engine/Tone.cpp source/Engine/Tone.h
    source/Engine/Compressor.cpp source/Engine/Compressor.h
    source/Engine/Saturation.cpp source/Engine/Saturation.h
    source/Engine/TruePeakLimiter.cpp source/Engine/TruePeakLimiter.h
    source/Engine/LossCurve.cpp source/Engine/LossCurve.h
    source/Engine/Learning.cpp
    source/Engine/FirstHearing.cpp source/Engine/FirstHearing.h
    source/Engine/Matching.cpp source/Engine/Matching.h
    source/Engine/Engine.cpp source/Engine/Engine.h)

add_library(plenth_engine STATIC ${PLENTH_ENGINE_SOURCES})
target_include_directories(plenth_engine PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries(plenth_engine PUBLIC plenth_juce_basics PRIVATE plenth_warnings)
# GCC notes, for every function that takes a vector by value, that GCC 4.6 changed how such
# vectors are passed; the vector code is inlined or called within one build, so the note says
# nothing about our code, and it would bury real warnings.
target_compile_options(plenth_engine PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
set_target_properties(plenth_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
plenth_own_sources(${PLENTH_ENGINE_SOURCES})
