# Line-text mode reads the records a definition's Text template produced: markers, slots and
# texts of any length and content.
pella_add_fuzzer(line_text pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
target_compile_definitions(line_text PRIVATE
  PELLA_LINE_TEXT_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/definitions/TMPLDEF.ini")
