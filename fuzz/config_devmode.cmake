# The configuration library's device-mode checks and conversions on arbitrary device modes.
pella_add_fuzzer(config_devmode pella_config pella_common pellaplatform)
