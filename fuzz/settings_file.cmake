# A driver settings file imported into a printer, exported again and imported once more.
pella_add_fuzzer(settings_file pella_config pella_common pellaplatform)
