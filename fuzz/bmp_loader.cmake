# The BMP loader of the About page's own picture.
pella_add_fuzzer(bmp_loader pella_config pella_common pellaplatform)
