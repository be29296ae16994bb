pella_add_benchmark(shape_label pella_driver pella_common pella_model_definitions pellaplatform
                    ZLIB::ZLIB)
