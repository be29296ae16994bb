# Empty definition and build-value tables that every fuzz target linking pella_common needs.
add_library(pella_fuzz_tables OBJECT ${CMAKE_CURRENT_LIST_DIR}/fuzz_tables.cpp)
target_link_libraries(pella_fuzz_tables PUBLIC pella_common_headers)
