# The compiled-in model loaded for a printer whose data overrides settings and keeps papers and
# fonts.
pella_add_fuzzer(definition_printer pella_common pella_model_definitions pellaplatform)
