# Flags of the project's own code. Warnings are errors here; third-party
# headers come in as SYSTEM includes.
set(QV_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
# Rounding rules rely on plain IEEE doubles: no contraction, no fast math.
set(QV_FP -ffp-contract=off)

if(QV_WASM)
  # C++ exceptions as WebAssembly's own (Chromium, WebKitGTK 2.50, node):
  # a smaller module and faster calls than exceptions emulated through
  # JavaScript wrappers. Every library and the link must agree.
  set(QV_EM_COMPILE -fwasm-exceptions)
  # What the user opens on demand is compiled for size (-Oz): the libraries
  # of such screens and documents (take-off, billing, schedule, office files,
  # internal documents) and, in the others, the files of such screens (named
  # from src/: prices, company, saving, menus, orders, suppliers). Start-up,
  # keystroke, loading (which also redraws the editor's site-needs box),
  # saving, printing (a 2,000-line quote's print was up to 30 % slower in
  # WebKitGTK compiled for size) and the tender import (its matching and
  # report, thousands of lines in one go) stay at -O3: compiled for size they
  # run up to twice slower in WebKitGTK. Chosen from
  # benchmarks/editor/module.mjs, benchmarks/print/impression.mjs and
  # benchmarks/tender/page.mjs in Chromium and WebKitGTK.
  set(QV_EM_TAILLE qv_takeoff qv_billing qv_schedule qv_office
      qv_internal_docs)
  set(QV_EM_TAILLE_FICHIERS
      company/societe.cpp company/dom/societe_page.cpp
      editor/menus.cpp
      needs/commandes.cpp needs/ecran_commandes.cpp needs/dom/commandes_page.cpp
      needs/fournisseurs.cpp needs/ecran_fournisseurs.cpp
      needs/dom/fournisseurs_page.cpp
      prices/fenetre_sous_detail.cpp prices/fichiers_prix.cpp
      prices/gestion_base.cpp prices/gestion_catalogue.cpp
      prices/selecteur_prix.cpp prices/tableau_sous_detail.cpp
      prices/dom/fenetres_prix.cpp
      saving/dom/enregistrement_page.cpp)
  # Memory: the module starts small and grows as a quote needs (the page's
  # start-up reaches 5 MB with data and stack, its heap holding about 2 MB;
  # Emscripten's default would reserve 16 MB), with a 1 MB stack (the
  # default 5 MB) for recursions bounded by the JSON reader's depth limit.
  # Each growth reserves 5 % beyond what is asked (20 % by default): the
  # memory never shrinks, and growing in place costs little.
  # The bound functions' invokers are our own (src/page/appels-cpp.js): the
  # toolchain's, without dynamic code, are not safe when a call re-enters.
  set(QV_APPELS_CPP ${PROJECT_SOURCE_DIR}/src/page/appels-cpp.js)
  set(QV_EM_LINK -fwasm-exceptions -sDYNAMIC_EXECUTION=0 -sMODULARIZE=1
      -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=6MB -sTOTAL_STACK=1MB
      -sMEMORY_GROWTH_GEOMETRIC_STEP=0.05 --bind
      "SHELL:--js-library ${QV_APPELS_CPP}")
endif()

# qv_target_flags(<target>): apply the project's flags to one of its targets.
function(qv_target_flags target)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS} ${QV_FP})
  if(QV_WASM)
    target_compile_options(${target} PRIVATE ${QV_EM_COMPILE})
    if(target IN_LIST QV_EM_TAILLE)
      target_compile_options(${target} PRIVATE -Oz)
    endif()
  endif()
endfunction()

# qv_app_library(<name> SOURCES ... [DEPS ...]): a library of the page's
# application, built natively and for WebAssembly. Include paths are rooted
# at src/, so code writes #include "model/json.h".
function(qv_app_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    # A folder with no code yet still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  if(QV_WASM)
    foreach(source IN LISTS A_SOURCES)
      file(RELATIVE_PATH relatif ${PROJECT_SOURCE_DIR}/src ${source})
      if(relatif IN_LIST QV_EM_TAILLE_FICHIERS)
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -Oz)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  qv_target_flags(${name})
endfunction()

# qv_gtest(<name> SOURCES ... DEPS ...): a native GoogleTest executable run by
# CTest. Tests run under two time zones (see tests/cpp/CMakeLists.txt).
function(qv_gtest name)
  if(QV_WASM)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cpp)
  qv_target_flags(${name})
  target_compile_definitions(${name} PRIVATE
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  foreach(tz UTC Pacific/Kiritimati America/Los_Angeles)
    string(REPLACE "/" "_" tzname ${tz})
    gtest_discover_tests(${name} TEST_PREFIX "${tzname}." 
      PROPERTIES ENVIRONMENT "TZ=${tz}" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# qv_embed(<target> <data file> <symbol>): compiles a data file into the
# target as `extern const char qv::data::<symbol>[]` (NUL-terminated) and
# `extern const std::size_t qv::data::<symbol>_size`.
find_program(QV_NODE node REQUIRED)
function(qv_embed target file symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${QV_NODE} ${PROJECT_SOURCE_DIR}/tools/embed.mjs ${file} ${out} ${symbol}
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/tools/embed.mjs
    COMMENT "embedding ${file}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# qv_app_folder(<name>): the library of an application folder — every .cpp
# under the current folder, but those under dom/ (the page-only layer over
# emscripten::val), which only the WebAssembly build compiles.
function(qv_app_folder name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/dom/")
  if(QV_WASM)
    file(GLOB_RECURSE dom_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dom/*.cpp)
    list(APPEND sources ${dom_sources})
  endif()
  qv_app_library(${name} SOURCES ${sources} DEPS ${A_DEPS})
endfunction()
