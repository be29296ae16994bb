# A job stream as the port's language monitor reads it: in-band records taken out.
pella_add_fuzzer(monitor_records pellaplatform)
