# The readers of a label's collected graphics: entries of any position, size and row bytes,
# each read only within its own copy.
pella_add_fuzzer(collected_graphics pella_driver pella_common pella_fuzz_tables pellaplatform
                 ZLIB::ZLIB)
