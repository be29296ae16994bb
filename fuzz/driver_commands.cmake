# The label application's driver command records through PASSTHROUGH on the compiled-in ZPL model.
pella_add_fuzzer(driver_commands pella_driver pella_common pella_model_definitions pellaplatform
                 ZLIB::ZLIB)
