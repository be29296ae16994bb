# A data file that overrides a compiled-in model, read from disk with the definition's load.
pella_add_fuzzer(definition_override pella_common pella_model_definitions pellaplatform)
