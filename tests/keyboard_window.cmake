# The typing window and the keyboard tests that drive it under a private headless sway with
# wtype and an input-method client.
add_executable(fenra_typing_window ${CMAKE_CURRENT_SOURCE_DIR}/programs/typing_window.cpp)
target_link_libraries(fenra_typing_window PRIVATE fenra)

file(GLOB KEYBOARD_WINDOW_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/keyboard_window/*.cpp)
add_executable(fenra_keyboard_window_tests ${KEYBOARD_WINDOW_TEST_SOURCES})
# The tests lay the window's field out with the toolkit's drawing code to find its characters.
target_include_directories(fenra_keyboard_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/src)
target_link_libraries(fenra_keyboard_window_tests PRIVATE fenra test_support GTest::gtest_main)
add_dependencies(fenra_keyboard_window_tests fenra_typing_window)
target_compile_definitions(fenra_keyboard_window_tests PRIVATE
  FENRA_TYPING_WINDOW="$<TARGET_FILE:fenra_typing_window>")
gtest_discover_tests(fenra_keyboard_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The input method of the tests speaks input-method-unstable-v2 as a client.
pkg_get_variable(KB_WAYLAND_SCANNER wayland-scanner wayland_scanner)
set(KB_IM_XML "${CMAKE_SOURCE_DIR}/protocols/input-method-unstable-v2.xml")
set(KB_IM_DIR "${CMAKE_CURRENT_BINARY_DIR}/input_method_protocol")
file(MAKE_DIRECTORY "${KB_IM_DIR}")
add_custom_command(
  OUTPUT "${KB_IM_DIR}/input-method-unstable-v2-client-protocol.h"
         "${KB_IM_DIR}/input-method-unstable-v2-protocol.c"
  COMMAND "${KB_WAYLAND_SCANNER}" client-header "${KB_IM_XML}"
          "${KB_IM_DIR}/input-method-unstable-v2-client-protocol.h"
  COMMAND "${KB_WAYLAND_SCANNER}" private-code "${KB_IM_XML}"
          "${KB_IM_DIR}/input-method-unstable-v2-protocol.c"
  DEPENDS "${KB_IM_XML}" VERBATIM)
add_executable(fenra_input_method_client
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/input_method_client.cpp
  "${KB_IM_DIR}/input-method-unstable-v2-client-protocol.h"
  "${KB_IM_DIR}/input-method-unstable-v2-protocol.c")
target_include_directories(fenra_input_method_client PRIVATE "${KB_IM_DIR}")
pkg_check_modules(KB_WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
target_link_libraries(fenra_input_method_client PRIVATE PkgConfig::KB_WAYLAND_CLIENT)
add_dependencies(fenra_keyboard_window_tests fenra_input_method_client)
target_compile_definitions(fenra_keyboard_window_tests PRIVATE
  FENRA_INPUT_METHOD_CLIENT="$<TARGET_FILE:fenra_input_method_client>")
