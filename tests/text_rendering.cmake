# The text rendering comparison reads and writes PNG pictures through cairo.
if(TARGET fenra_tests)
  pkg_check_modules(TEXT_RENDER_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(fenra_tests PRIVATE PkgConfig::TEXT_RENDER_CAIRO)
endif()
