# Runs the pellahost built here (or $PELLA_BENCH_HOST) on the bundled sample job.
pella_add_benchmark(host_print)
target_compile_definitions(host_print PRIVATE
  PELLA_HOST_PATH="$<TARGET_FILE:pellahost>"
  PELLA_SAMPLE_JOB="${PROJECT_SOURCE_DIR}/data/jobs/sample.json")
add_dependencies(host_print pellahost)
target_include_directories(host_print PRIVATE ${PROJECT_SOURCE_DIR})
