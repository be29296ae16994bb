# The PBM reader of pellahost encode.
pella_add_fuzzer(pbm_file)
target_sources(pbm_file PRIVATE ${PROJECT_SOURCE_DIR}/host/pbm_file.cpp)
