pella_add_benchmark(job_pages pella_driver pella_common pella_model_definitions pellaplatform
                    ZLIB::ZLIB)
