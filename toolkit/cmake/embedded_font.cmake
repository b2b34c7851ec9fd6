# The default interface font is compiled into the library, so text can always be drawn.
set(FENRA_EMBEDDED_FONT "/usr/share/fonts/opentype/sora/Sora-Regular.otf" CACHE FILEPATH
    "Font file stored in the toolkit as its last-resort primary font")
if(NOT EXISTS "${FENRA_EMBEDDED_FONT}")
  message(FATAL_ERROR "embedded font ${FENRA_EMBEDDED_FONT} not found (install fonts-sora)")
endif()
set(_fenra_font_src "${CMAKE_CURRENT_BINARY_DIR}/embedded_font.cpp")
file(WRITE "${_fenra_font_src}.in" [=[
// Generated: the embedded primary font's bytes.
__asm__(
    ".section .rodata.fenra_embedded_font,\"a\",@progbits\n"
    ".balign 16\n"
    ".global fenra_embedded_font_start\n"
    "fenra_embedded_font_start:\n"
    ".incbin \"@FENRA_EMBEDDED_FONT@\"\n"
    ".global fenra_embedded_font_end\n"
    "fenra_embedded_font_end:\n"
    ".byte 0\n"
    ".previous\n");
]=])
configure_file("${_fenra_font_src}.in" "${_fenra_font_src}" @ONLY)
target_sources(fenra PRIVATE "${_fenra_font_src}")
set_source_files_properties("${_fenra_font_src}" PROPERTIES OBJECT_DEPENDS "${FENRA_EMBEDDED_FONT}")
