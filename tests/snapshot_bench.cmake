# The snapshot benchmark runs one full sweep against the fake tools and bus stand-ins of the
# test support library. The bench folder is added after this one, so link at the end of the
# top-level folder.
if(TALVIO_BUILD_BENCH)
  function(talvio_link_snapshot_bench)
    if(TARGET bench_snapshot)
      target_link_libraries(bench_snapshot PRIVATE test_support)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL talvio_link_snapshot_bench)
endif()
