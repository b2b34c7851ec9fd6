# A small application on the toolkit that the window tests start under a private compositor,
# and the window tests themselves (they need libpng for screenshots and libwayland-server for
# the fake compositor).
pkg_check_modules(TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TEST_WL_SERVER REQUIRED IMPORTED_TARGET wayland-server)
target_link_libraries(test_support PUBLIC PkgConfig::TEST_PNG)

add_executable(fenra_test_window ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_window.cpp)
target_link_libraries(fenra_test_window PRIVATE fenra)

file(GLOB WINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
add_executable(fenra_window_tests ${WINDOW_TEST_SOURCES})
target_link_libraries(fenra_window_tests PRIVATE test_support PkgConfig::TEST_WL_SERVER
                      GTest::gtest_main)
add_dependencies(fenra_window_tests fenra_test_window)
target_compile_definitions(fenra_window_tests PRIVATE
  FENRA_TEST_WINDOW="$<TARGET_FILE:fenra_test_window>")
gtest_discover_tests(fenra_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
target_link_libraries(fenra_window_tests PRIVATE fenra)
target_include_directories(fenra_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/src)
