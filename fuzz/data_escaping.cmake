pella_add_fuzzer(data_escaping pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
target_compile_definitions(data_escaping PRIVATE
  PELLA_ESCAPING_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/definitions/TMPLDEF.ini")
