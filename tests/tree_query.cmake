# The element-tree queries of tests/support read the toolkit's public element types.
target_link_libraries(test_support PUBLIC fenra)
