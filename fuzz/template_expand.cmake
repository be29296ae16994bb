# The engine's sources are compiled with coverage instrumentation in the fuzz build, so that
# libFuzzer is guided by what they do (the sanitizer runtime every program of this build links
# answers the coverage calls where no fuzzer is linked).
pella_add_fuzzer(template_expand pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
file(GLOB PELLA_TEMPLATE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/driver/templates/*.cpp)
set_source_files_properties(${PELLA_TEMPLATE_SOURCES} TARGET_DIRECTORY pella_driver
                            PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
target_compile_definitions(template_expand PRIVATE
  PELLA_TEMPLATE_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/definitions/TMPLDEF.ini")
