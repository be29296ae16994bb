# Random data escaped by each language's field table, in every kind of field and control-code
# mode, read back by the language's framing rules written apart from the tables.
pella_add_fuzzer(field_escaping pella_driver pella_common pella_fuzz_tables pellaplatform ZLIB::ZLIB)
