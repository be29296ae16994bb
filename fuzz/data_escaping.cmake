# Element data escaped for every escaping type, barcode id, font, printer family and capacity,
# with the ANSI code page and the single-byte code pages under it.
pella_add_fuzzer(data_escaping pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
