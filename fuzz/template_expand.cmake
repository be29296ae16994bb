pella_add_fuzzer(template_expand pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
target_compile_definitions(template_expand PRIVATE
  PELLA_TEMPLATE_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/definitions/TMPLDEF.ini")
