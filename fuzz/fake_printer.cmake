# The fake printer's script of the stand-in language monitor.
pella_add_fuzzer(fake_printer pellaplatform)
