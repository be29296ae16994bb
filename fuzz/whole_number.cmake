# The host's reading of whole numbers on the command line.
pella_add_fuzzer(whole_number pella_job_file)
