pella_add_fuzzer(encoders pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
