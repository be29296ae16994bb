# Replies a printer sends through the language monitor: status text, register frames, status
# and error texts, the clock texts the set-up dialog sends back, and RFID tag replies.
pella_add_fuzzer(printer_replies pella_config pella_common pellaplatform)
