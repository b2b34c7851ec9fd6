# Compiles the per-locale text files into the program, so it needs no file at run time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB TALVIO_TRANSLATION_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.tsv)
list(SORT TALVIO_TRANSLATION_FILES)
set(TALVIO_TRANSLATION_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/app_translation_entries.cpp)
add_custom_command(
  OUTPUT ${TALVIO_TRANSLATION_SOURCE}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/generate_table.py
          --output ${TALVIO_TRANSLATION_SOURCE} ${TALVIO_TRANSLATION_FILES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/generate_table.py ${TALVIO_TRANSLATION_FILES}
  COMMENT "Generating the application's translation table"
  VERBATIM)
add_library(talvio_translations STATIC ${TALVIO_TRANSLATION_SOURCE})
target_include_directories(talvio_translations PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(talvio_translations PUBLIC fenra)
