# GoogleTest suites, run through CTest. Engine tests need no GUI and link only plenth_engine.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128) # an independent meter, for tests only
include(GoogleTest)

# Heap and lock counting for the real-time tests: replaces operator new, interposes the mutex.
add_library(plenth_test_support STATIC tests/support/RealtimeGuard.cpp)
target_include_directories(plenth_test_support PUBLIC tests)
target_link_libraries(plenth_test_support PUBLIC GTest::gtest ${CMAKE_DL_LIBS} PRIVATE plenth_warnings)

add_executable(plenth_engine_tests
    tests/Engine/LoudnessMeterTest.cpp
    tests/Engine/TruePeakTest.cpp
    tests/Engine/LimiterTest.cpp
    tests/Engine/ToneTest.cpp
    tests/Engine/LearningTest.cpp
    tests/Engine/ChainTest.cpp
    tests/Engine/MeteringTest.cpp
    tests/Engine/MasteringTest.cpp)
target_include_directories(plenth_engine_tests PRIVATE tools)
target_link_libraries(plenth_engine_tests PRIVATE
    plenth_engine plenth_test_support GTest::gtest_main PkgConfig::EBUR128 plenth_warnings)
gtest_discover_tests(plenth_engine_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)
