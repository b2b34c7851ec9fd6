# The synthetic pointer the input tests drive a private compositor with (tests/support's
# VirtualPointer), and the data-control protocol their clipboard peer speaks.
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_check_modules(TEST_WL_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
set(FENRA_PROTOCOL_DIR "${CMAKE_BINARY_DIR}/protocols")
fenra_wayland_protocol(test_support
  "${CMAKE_SOURCE_DIR}/protocols/wlr-virtual-pointer-unstable-v1.xml")
fenra_wayland_protocol(test_support
  "${CMAKE_SOURCE_DIR}/protocols/wlr-data-control-unstable-v1.xml")
pkg_check_modules(TEST_XKB REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(test_support PUBLIC PkgConfig::TEST_WL_CLIENT PkgConfig::TEST_XKB)
