pella_add_benchmark(driver_enable pella_driver pella_common pella_model_definitions pellaplatform
                    ZLIB::ZLIB)
