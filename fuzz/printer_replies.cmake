# Replies a printer sends through the language monitor: status text, register frames, status
# and error texts, and the clock texts the set-up dialog sends back.
pella_add_fuzzer(printer_replies pella_config pella_common pellaplatform)
