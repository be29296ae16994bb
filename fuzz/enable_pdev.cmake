# DrvEnablePDEV with an application's device mode, on a printer of the compiled-in model. The
# driver core's sources are instrumented for coverage as the template engine's are.
pella_add_fuzzer(enable_pdev pella_driver pella_common pella_model_definitions pellaplatform
                 ZLIB::ZLIB)
file(GLOB PELLA_DRIVER_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/driver/core/*.cpp)
set_source_files_properties(${PELLA_DRIVER_CORE_SOURCES} TARGET_DIRECTORY pella_driver
                            PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
