pella_add_fuzzer(job_file)
target_sources(job_file PRIVATE ${PROJECT_SOURCE_DIR}/host/job_file.cpp
                               ${PROJECT_SOURCE_DIR}/host/job_records.cpp)
target_include_directories(job_file PRIVATE ${PROJECT_SOURCE_DIR})
