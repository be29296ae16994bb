# The stand-in registry's keys and values.
pella_add_fuzzer(registry pellaplatform)
