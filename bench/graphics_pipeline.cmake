pella_add_benchmark(graphics_pipeline pella_driver pella_common pella_model_definitions pellaplatform
                    ZLIB::ZLIB)
