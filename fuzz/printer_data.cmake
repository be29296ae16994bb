# The stock papers, barcode fonts and command fonts kept in a printer's data.
pella_add_fuzzer(printer_data pella_common pella_fuzz_tables pellaplatform)
