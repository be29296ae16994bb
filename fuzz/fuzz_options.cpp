// Sanitizer defaults every fuzz target is linked with. Freed blocks wait in a quarantine of 16 MB
// rather than 256 MB: use after free is still caught for the blocks of the last inputs, while the
// targets that allocate large blocks per input no longer fault in fresh pages for each block,
// which kept them far under a thousand inputs a second.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}
