# The synthetic pointer the input tests drive a private compositor with (tests/support's
# VirtualPointer).
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_check_modules(TEST_WL_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
set(FENRA_PROTOCOL_DIR "${CMAKE_BINARY_DIR}/protocols")
file(GLOB INPUT_WLR_PROTOCOLS_DIR LIST_DIRECTORIES true
     "${TALVIO_THIRD_PARTY_DIR}/wayland-protocols-rs/root/usr/share/cargo/registry/wayland-protocols-*")
list(GET INPUT_WLR_PROTOCOLS_DIR 0 INPUT_WLR_PROTOCOLS_DIR)
fenra_wayland_protocol(test_support
  "${INPUT_WLR_PROTOCOLS_DIR}/wlr-protocols/unstable/wlr-virtual-pointer-unstable-v1.xml")
fenra_wayland_protocol(test_support
  "${INPUT_WLR_PROTOCOLS_DIR}/wlr-protocols/unstable/wlr-data-control-unstable-v1.xml")
pkg_check_modules(TEST_XKB REQUIRED IMPORTED_TARGET xkbcommon)
target_link_libraries(test_support PUBLIC PkgConfig::TEST_WL_CLIENT PkgConfig::TEST_XKB)
