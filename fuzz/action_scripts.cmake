# The sheet and tool scripts of user actions that pellahost plays.
pella_add_fuzzer(action_scripts pella_job_file)
