# The Wi-Fi and Bluetooth benchmark runs its jobs against the bus stand-ins and fake tools of the
# test support library. The bench folder is added after this one, so link at the end of the
# top-level folder.
if(TALVIO_BUILD_BENCH)
  function(talvio_link_wifi_bench)
    if(TARGET bench_wifi_bluetooth)
      target_link_libraries(bench_wifi_bluetooth PRIVATE test_support)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL talvio_link_wifi_bench)
endif()
