# Each application library linked on its own, every object of it kept
# (whole archive), with only the libraries it declares (DEPS of its
# qv_app_folder):
# a call into a library it does not declare leaves an undefined symbol and
# fails the build. In the WebAssembly build this covers the dom/ code, the
# page layer of each screen.
function(qv_liens_seuls)
  foreach(dir IN LISTS QV_APP_DIRS)
    string(REPLACE "-" "_" lib "qv_${dir}")
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    set(cible lien_seul_${dir})
    add_executable(${cible} ${PROJECT_SOURCE_DIR}/cmake/lien_seul.cpp)
    target_link_libraries(${cible} PRIVATE
      -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive ${lib})
    add_dependencies(${cible} ${lib})
    if(QV_WASM)
      target_link_options(${cible} PRIVATE ${QV_EM_LINK} -sENVIRONMENT=node -sFILESYSTEM=0)
    endif()
  endforeach()
endfunction()
qv_liens_seuls()
