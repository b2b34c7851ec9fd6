# A window whose view has known colours at known places, drawn under the private compositor and
# checked in screenshots.
add_executable(fenra_scene_window ${CMAKE_CURRENT_SOURCE_DIR}/programs/scene_window.cpp)
target_link_libraries(fenra_scene_window PRIVATE fenra)
add_dependencies(fenra_window_tests fenra_scene_window)
target_compile_definitions(fenra_window_tests PRIVATE
  FENRA_SCENE_WINDOW="$<TARGET_FILE:fenra_scene_window>")
