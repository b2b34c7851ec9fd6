# The real program driven end to end under a private compositor with a synthetic pointer; the
# tests lay pages out with the toolkit's own drawing code to know where rows are.
file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.cpp)
add_executable(talvio_e2e_tests ${E2E_TEST_SOURCES})
target_include_directories(talvio_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/src)
target_link_libraries(talvio_e2e_tests PRIVATE talvio_core fenra test_support GTest::gtest_main
  nlohmann_json::nlohmann_json)
add_dependencies(talvio_e2e_tests talvio-settings)
target_compile_definitions(talvio_e2e_tests PRIVATE TALVIO_EXE="$<TARGET_FILE:talvio-settings>"
  TALVIO_CMAKE="${CMAKE_COMMAND}")
gtest_discover_tests(talvio_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)
