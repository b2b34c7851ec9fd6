# A stand-in libEGL (and a broken one that cannot be loaded) and a small program that runs the
# toolkit's EGL start-up against them; the toolkit tests run the program with the stand-in
# first on the library path.
foreach(variant stub broken)
  add_library(egl_${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/programs/egl_stub.c)
  set_target_properties(egl_${variant} PROPERTIES
    OUTPUT_NAME EGL
    SOVERSION 1
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/egl_${variant})
endforeach()
target_compile_definitions(egl_broken PRIVATE STUB_EGL_BROKEN=1)

add_executable(fenra_egl_probe ${CMAKE_CURRENT_SOURCE_DIR}/programs/egl_probe.cpp)
target_include_directories(fenra_egl_probe PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/src)
target_link_libraries(fenra_egl_probe PRIVATE fenra)

add_dependencies(fenra_tests fenra_egl_probe egl_stub egl_broken)
target_compile_definitions(fenra_tests PRIVATE
  FENRA_EGL_PROBE="$<TARGET_FILE:fenra_egl_probe>"
  FENRA_EGL_STUB_DIR="${CMAKE_CURRENT_BINARY_DIR}/egl_stub"
  FENRA_EGL_BROKEN_DIR="${CMAKE_CURRENT_BINARY_DIR}/egl_broken")
