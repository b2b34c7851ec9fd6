# Render fixture: draws named scenes on the software canvas and compares them with the committed
# pictures under fixtures/render. Reading and writing PNG goes through cairo.
pkg_check_modules(RENDER_PNG REQUIRED IMPORTED_TARGET cairo)
add_executable(render_fixture_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/render/render_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/render/scenes.cpp)
target_include_directories(render_fixture_tests PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/src ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(render_fixture_tests PRIVATE fenra test_support GTest::gtest PkgConfig::RENDER_PNG)
gtest_discover_tests(render_fixture_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
