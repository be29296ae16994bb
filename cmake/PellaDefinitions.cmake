# pella_compile_definitions(TARGET DIR): compiles the INI-text printer definitions of DIR (one
# model per *.ini file; shared family text under DIR/families) with tools/defcompile into the
# sorted tables, as an object library TARGET that supplies the definition table.
function(pella_compile_definitions target dir)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*.ini ${dir}/*.override)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND defcompile --out ${output} ${dir}
    DEPENDS defcompile ${inputs}
    COMMENT "Compiling printer definitions in ${dir}")
  add_library(${target} OBJECT ${output})
  target_link_libraries(${target} PRIVATE pella_common_headers)
endfunction()
