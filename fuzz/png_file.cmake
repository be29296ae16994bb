# The PNG reader of the host's job images.
pella_add_fuzzer(png_file pellaplatform)
