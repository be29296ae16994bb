# A page's text calls in a device font through the pass-through-marker text mode.
pella_add_fuzzer(pass_through_text pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
