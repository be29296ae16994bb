# What the configuration library stores for the driver: command-font records through sections, card names.
pella_add_fuzzer(card_files pella_config pella_common pellaplatform)
