# Client code for the Wayland protocols the toolkit speaks, generated with wayland-scanner.
# Headers land in ${FENRA_PROTOCOL_DIR} and are included as "<name>-client-protocol.h".

pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner not found (install libwayland-bin)")
endif()
# Other folders (the test helpers) generate protocols with the function below too; the cache
# makes the scanner and the folder of the generated headers visible there.
set(FENRA_WAYLAND_SCANNER "${WAYLAND_SCANNER}" CACHE INTERNAL "")
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
# Protocols wayland-protocols does not ship live beside the toolkit, in toolkit/protocols/.
set(FENRA_OWN_PROTOCOLS_DIR "${PROJECT_SOURCE_DIR}/protocols")

set(FENRA_PROTOCOL_DIR "${PROJECT_BINARY_DIR}/protocols" CACHE INTERNAL "")
file(MAKE_DIRECTORY "${FENRA_PROTOCOL_DIR}")

# fenra_wayland_protocol(TARGET XML): adds the generated client header and code to TARGET.
# Each protocol is generated once per directory, so call it for one target per directory.
function(fenra_wayland_protocol target xml)
  get_filename_component(name "${xml}" NAME_WE)
  set(header "${FENRA_PROTOCOL_DIR}/${name}-client-protocol.h")
  set(code "${FENRA_PROTOCOL_DIR}/${name}-protocol.c")
  add_custom_command(OUTPUT "${header}" "${code}"
    COMMAND "${FENRA_WAYLAND_SCANNER}" client-header "${xml}" "${header}"
    COMMAND "${FENRA_WAYLAND_SCANNER}" private-code "${xml}" "${code}"
    DEPENDS "${xml}" VERBATIM)
  target_sources(${target} PRIVATE "${header}" "${code}")
  target_include_directories(${target} PRIVATE "${FENRA_PROTOCOL_DIR}")
endfunction()

set(FENRA_PROTOCOL_XML
  "${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
  "${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
  "${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml"
  "${WAYLAND_PROTOCOLS_DIR}/staging/xdg-activation/xdg-activation-v1.xml"
  "${WAYLAND_PROTOCOLS_DIR}/unstable/text-input/text-input-unstable-v3.xml"
  "${WAYLAND_PROTOCOLS_DIR}/staging/ext-session-lock/ext-session-lock-v1.xml"
  "${WAYLAND_PROTOCOLS_DIR}/unstable/tablet/tablet-unstable-v2.xml"
  "${FENRA_OWN_PROTOCOLS_DIR}/wlr-layer-shell-unstable-v1.xml"
  "${FENRA_OWN_PROTOCOLS_DIR}/cursor-shape-v1.xml"
  "${FENRA_OWN_PROTOCOLS_DIR}/ext-foreign-toplevel-list-v1.xml"
  "${FENRA_OWN_PROTOCOLS_DIR}/xdg-session-management-v1.xml")
foreach(xml ${FENRA_PROTOCOL_XML})
  fenra_wayland_protocol(fenra "${xml}")
endforeach()
# Generated headers are part of the toolkit's private interface for its own tests.
target_include_directories(fenra PUBLIC "$<BUILD_INTERFACE:${FENRA_PROTOCOL_DIR}>")
