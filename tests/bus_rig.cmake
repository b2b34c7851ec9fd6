# The bus rig in the shared test helpers talks D-Bus through sdbus-c++.
target_link_libraries(test_support PUBLIC SDBusCpp::sdbus-c++)
