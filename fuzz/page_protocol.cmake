# The label application's page commands (steps, descriptors, variables) as a sequence of records.
pella_add_fuzzer(page_protocol pella_driver pella_common pella_model_definitions pellaplatform
                 ZLIB::ZLIB)
