# calvane_embed_form(<target> <form.json> <symbol>)
#
# Compiles a JSON form file at build time into a C++ source that defines
# `const calvane::TFormImage <symbol>` and adds it to <target>. The program
# declares `extern const calvane::TFormImage <symbol>;` and reads it with
# Application.CreateFormFromImage(<symbol>) or ReadFormImage: the same form
# as the file, without parsing JSON on every request.
function(calvane_embed_form target form symbol)
  if(TARGET calvane-formc)
    set(formc calvane-formc)  # in the library's own tree
  else()
    set(formc Calvane::calvane-formc)
  endif()
  get_filename_component(form "${form}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.formimage.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${formc} "${form}" "${out}" ${symbol}
    DEPENDS "${form}" ${formc}
    COMMENT "Compiling form file ${form}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
