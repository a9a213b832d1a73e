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
  endif()
endfunction()

# qv_app_library(<name> SOURCES ... [DEPS ...] [TAILLE] [TAILLE_FICHIERS ...]):
# a library of the page's application, built natively and for WebAssembly.
# Include paths are rooted at src/, so code writes #include "model/json.h".
# In the WebAssembly build, TAILLE compiles the whole library for size (-Oz)
# and TAILLE_FICHIERS the sources given (full paths) alone.
function(qv_app_library name)
  cmake_parse_arguments(A "TAILLE" "" "SOURCES;DEPS;TAILLE_FICHIERS" ${ARGN})
  if(NOT A_SOURCES)
    # A folder with no code yet still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  qv_target_flags(${name})
  if(QV_WASM)
    if(A_TAILLE)
      target_compile_options(${name} PRIVATE -Oz)
    endif()
    if(A_TAILLE_FICHIERS)
      set_source_files_properties(${A_TAILLE_FICHIERS} PROPERTIES COMPILE_OPTIONS -Oz)
    endif()
  endif()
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

# qv_embed(<target> <data file> <symbol> [DEFLATE]): compiles a data file
# into the target as `extern const char qv::data::<symbol>[]` (NUL-terminated)
# and `extern const std::size_t qv::data::<symbol>_size`. DEFLATE holds the
# bytes compressed, read back through src/model/inflation.h, with their own
# size as `qv::data::<symbol>_taille_texte`: for large data read once, long
# after the start (every byte of the page's module costs the page's thread
# time while the module arrives, before the quote list).
# AVEC_L_EDITEUR: only code of the page module's second part reads the data
# (the editor's, opened on demand): the splitter moves its bytes out of the
# start-up part into the second part, which writes them in place when it is
# installed (tools/decouper-module.mjs reads their list, written with
# qv_ecrire_a_la_demande).
find_program(QV_NODE node REQUIRED)
function(qv_embed target file symbol)
  cmake_parse_arguments(A "DEFLATE;AVEC_L_EDITEUR" "" "" ${ARGN})
  set(options)
  if(A_DEFLATE)
    set(options --deflate)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  set(sorties ${out})
  if(A_AVEC_L_EDITEUR AND QV_WASM)
    list(APPEND options --octets ${out}.octets)
    list(APPEND sorties ${out}.octets)
    set_property(GLOBAL APPEND PROPERTY QV_DONNEES_AVEC_L_EDITEUR ${out}.octets)
  endif()
  add_custom_command(OUTPUT ${sorties}
    COMMAND ${QV_NODE} ${PROJECT_SOURCE_DIR}/tools/embed.mjs ${options} ${file} ${out} ${symbol}
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/tools/embed.mjs ${PROJECT_SOURCE_DIR}/tools/json-sans-blancs.mjs
    COMMENT "embedding ${file}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# qv_app_folder(<name> DEPS <libraries>
#                [A_LA_DEMANDE] [A_LA_DEMANDE_FICHIERS <files>]
#                [TAILLE] [TAILLE_FICHIERS <files>]):
# the library of an application folder, with every fact of the build about
# it, written once in the folder's own CMakeLists.txt:
#   DEPS         the application libraries its code includes (each library
#                is linked on its own with these alone, cmake/LiensSeuls.cmake);
#   A_LA_DEMANDE its code is a screen's opened on demand: kept out of the
#                start-up part of the page's module (app.wasm) and fetched
#                with the second part (app.deferred.wasm) once the page is
#                ready; A_LA_DEMANDE_FICHIERS, the files given alone;
#   TAILLE       compiled for size (-Oz) in the WebAssembly build;
#                TAILLE_FICHIERS, the files given alone. What the user opens
#                on demand is compiled for size; start-up, keystroke,
#                loading (which also redraws the editor's site-needs box),
#                saving, printing (a 2,000-line quote's print was up to 30 %
#                slower in WebKitGTK compiled for size) and the tender import
#                (its matching and report, thousands of lines in one go) stay
#                at -O3: compiled for size they run up to twice slower in
#                WebKitGTK. Chosen from benchmarks/editor/module.mjs,
#                benchmarks/print/impression.mjs and benchmarks/tender/page.mjs
#                in Chromium and WebKitGTK.
# Files are named from the folder (dom/xyz_page.cpp); a name that is not one
# of the library's sources stops the configuration.
# Sources: every .cpp under the current folder, but those under dom/ (the
# page-only layer over emscripten::val), which only the WebAssembly build
# compiles.
function(qv_app_folder name)
  cmake_parse_arguments(A "A_LA_DEMANDE;TAILLE" "" "DEPS;A_LA_DEMANDE_FICHIERS;TAILLE_FICHIERS" ${ARGN})
  # A misspelt keyword would be read as one more library.
  foreach(dep IN LISTS A_UNPARSED_ARGUMENTS A_DEPS)
    if(NOT dep MATCHES "^qv_[a-z_]+$")
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} : « ${dep} » n'est ni un mot de qv_app_folder ni une bibliothèque qv_…")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(toutes ${sources})
  list(FILTER sources EXCLUDE REGEX "/dom/")
  if(QV_WASM)
    file(GLOB_RECURSE dom_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dom/*.cpp)
    list(APPEND sources ${dom_sources})
  endif()
  qv_fichiers_du_dossier(taille "${toutes}" TAILLE_FICHIERS ${A_TAILLE_FICHIERS})
  qv_fichiers_du_dossier(a_la_demande "${toutes}" A_LA_DEMANDE_FICHIERS ${A_A_LA_DEMANDE_FICHIERS})
  # Only the sources this build compiles get their flags.
  set(taille_ici)
  foreach(f IN LISTS taille)
    if(f IN_LIST sources)
      list(APPEND taille_ici ${f})
    endif()
  endforeach()
  set(taille_option)
  if(A_TAILLE)
    set(taille_option TAILLE)
  endif()
  qv_app_library(${name} SOURCES ${sources} DEPS ${A_DEPS} ${taille_option}
    TAILLE_FICHIERS ${taille_ici})

  # What the module's splitter reads (qv_ecrire_a_la_demande): the folder
  # and, for single files, the objects' names in the library's archive.
  get_filename_component(dossier ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(A_A_LA_DEMANDE)
    set_property(GLOBAL APPEND PROPERTY QV_A_LA_DEMANDE_DOSSIERS ${dossier})
  endif()
  set(vus)
  foreach(f IN LISTS a_la_demande)
    get_filename_component(base ${f} NAME)
    if(base IN_LIST vus)
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} : deux fichiers ${base} dans A_LA_DEMANDE_FICHIERS ; l'archive ne les distingue pas")
    endif()
    list(APPEND vus ${base})
    set_property(GLOBAL APPEND PROPERTY QV_A_LA_DEMANDE_FICHIERS "${dossier}/${base}")
  endforeach()
endfunction()

# qv_fichiers_du_dossier(<out> <sources> <keyword> <files...>): the full
# paths of the files named from the current folder; a name that is not one
# of `sources` stops the configuration, naming the list and the file.
function(qv_fichiers_du_dossier out sources mot)
  set(chemins)
  foreach(f IN LISTS ARGN)
    set(chemin ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    if(NOT chemin IN_LIST sources)
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} : ${mot} nomme « ${f} », qui n'est pas une source .cpp de ce dossier")
    endif()
    list(APPEND chemins ${chemin})
  endforeach()
  set(${out} ${chemins} PARENT_SCOPE)
endfunction()

# qv_ecrire_a_la_demande(<file>): writes, once every folder is added, what
# the areas declared as opened on demand, for tools/decouper-module.mjs:
#   { "dossiers": ["billing", ...], "fichiers": [["prices", "gestion_base.cpp"], ...],
#     "donnees": ["<build>/src/prices/embed_base_prix.cpp.octets", ...] }
# (donnees: the bytes of the data embedded AVEC_L_EDITEUR).
# The file is rewritten only when its content changes.
function(qv_ecrire_a_la_demande fichier)
  get_property(dossiers GLOBAL PROPERTY QV_A_LA_DEMANDE_DOSSIERS)
  get_property(fichiers GLOBAL PROPERTY QV_A_LA_DEMANDE_FICHIERS)
  get_property(donnees GLOBAL PROPERTY QV_DONNEES_AVEC_L_EDITEUR)
  set(d)
  foreach(x IN LISTS dossiers)
    list(APPEND d "\"${x}\"")
  endforeach()
  set(f)
  foreach(x IN LISTS fichiers)
    string(REPLACE "/" "\", \"" paire "${x}")
    list(APPEND f "[\"${paire}\"]")
  endforeach()
  set(o)
  foreach(x IN LISTS donnees)
    list(APPEND o "\"${x}\"")
  endforeach()
  list(JOIN d ", " d)
  list(JOIN f ",\n    " f)
  list(JOIN o ",\n    " o)
  file(CONFIGURE OUTPUT ${fichier} CONTENT
    "{\n  \"dossiers\": [${d}],\n  \"fichiers\": [\n    ${f}\n  ],\n  \"donnees\": [\n    ${o}\n  ]\n}\n")
endfunction()

# qv_verifier_inclusions(<folder> PERMIS <folders>): every build checks that
# the sources of src/<folder> include headers of src/<folders> alone
# (cmake/VerifierInclusions.cmake), before the folder's library compiles.
function(qv_verifier_inclusions dossier)
  cmake_parse_arguments(A "" "" "PERMIS" ${ARGN})
  string(REPLACE ";" ":" permis "${A_PERMIS}")
  string(REPLACE "-" "_" lib "qv_${dossier}")
  add_custom_target(inclusions_${lib} ALL
    COMMAND ${CMAKE_COMMAND} -DDOSSIER=${PROJECT_SOURCE_DIR}/src/${dossier} -DPERMIS=${permis}
            -P ${PROJECT_SOURCE_DIR}/cmake/VerifierInclusions.cmake
    COMMENT "inclusions de src/${dossier}" VERBATIM)
  add_dependencies(${lib} inclusions_${lib})
endfunction()
