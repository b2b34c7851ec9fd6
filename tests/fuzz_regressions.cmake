# Replays the fuzz seeds and every saved fuzz input through the readers (fuzz/entries.h).
add_executable(fuzz_regression_tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regression_test.cpp)
target_link_libraries(fuzz_regression_tests PRIVATE talvio_fuzz_entries test_support GTest::gtest_main)
gtest_discover_tests(fuzz_regression_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
