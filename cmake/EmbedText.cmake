# Writes a C++ source that holds a text file as a constant: cmake -DINPUT=... -DOUTPUT=...
# -DNAME=... -P EmbedText.cmake. The text goes into a raw string literal.
file(READ "${INPUT}" content)
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; edit that file instead.\n"
  "namespace pella::config {\n"
  "extern const char ${NAME}[];\n"
  "const char ${NAME}[] = R\"pellapack(${content})pellapack\";\n"
  "}  // namespace pella::config\n")
