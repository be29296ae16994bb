# Runs the pellahost built here on settings files of 100 and 1,000 stock sections.
pella_add_benchmark(settings_import)
target_include_directories(settings_import PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(settings_import PRIVATE PELLA_HOST_PATH="$<TARGET_FILE:pellahost>")
add_dependencies(settings_import pellahost)
