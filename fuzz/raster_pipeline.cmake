# The raster pipeline on regions of any size, position and row bytes in every mode, and the
# shape records of the label application.
pella_add_fuzzer(raster_pipeline pella_driver pella_common pella_fuzz_tables pellaplatform
                 ZLIB::ZLIB)
