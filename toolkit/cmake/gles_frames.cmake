# Surfaces with an EGL window draw through the OpenGL ES canvas (on by default); off, they
# draw in software and present through shared memory. Only the frame pass reads it.
option(FENRA_GLES_FRAMES "Draw EGL surfaces with the OpenGL ES canvas" ON)
if(FENRA_GLES_FRAMES)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/surfaces/render_frame.cpp
                              PROPERTIES COMPILE_DEFINITIONS FENRA_GLES_FRAMES=1)
endif()
