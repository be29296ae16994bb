pella_add_benchmark(encoders pella_driver pella_common pella_model_definitions pellaplatform ZLIB::ZLIB)

# An earlier source tree (e.g. a `git archive` of the commit before a change): its encoding-1,
# raster-format, PCX and LZ coders are compiled into `encoders` as well and run as rows named base/..., so that old and
# new can be measured in one process (with --benchmark_enable_random_interleaving=true).
set(PELLA_BENCH_BASELINE_SOURCE "" CACHE PATH "Source tree whose encoders bench/encoders runs beside the current ones")
if(PELLA_BENCH_BASELINE_SOURCE)
  set(base ${PELLA_BENCH_BASELINE_SOURCE}/driver/graphics)
  add_library(encoders_baseline OBJECT encoders_baseline.cpp ${base}/encode_common.cpp
                                       ${base}/encode_runlength.cpp ${base}/encode_lz.cpp
                                       ${base}/encode_raster.cpp ${base}/encode_pcx.cpp
                                       ${base}/bitmap_blocks.cpp
                                       ${PELLA_BENCH_BASELINE_SOURCE}/common/util/text.cpp)
  target_include_directories(encoders_baseline BEFORE PRIVATE ${PELLA_BENCH_BASELINE_SOURCE})
  target_link_libraries(encoders_baseline PRIVATE pellaplatform)
  target_compile_definitions(encoders_baseline PRIVATE pella=pella_baseline)
  target_link_libraries(encoders PRIVATE encoders_baseline)
  target_compile_definitions(encoders PRIVATE PELLA_BENCH_BASELINE=1)
endif()
