# Checks that the sources of one folder of src/ include headers of the
# allowed folders of src/ alone (a leaf such as office/ builds on model/
# and nothing above it):
#   cmake -DDOSSIER=<folder> -DPERMIS=<folder:folder...> [-DSRC=<src>] -P VerifierInclusions.cmake
# Fails naming each file and the header it should not include. An include
# without a folder ("xml.h") is the folder's own; SRC, the folder holding
# the areas (by default the one holding DOSSIER).
cmake_minimum_required(VERSION 3.20)
string(REPLACE ":" ";" permis "${PERMIS}")
set(src "${SRC}")
if(NOT src)
  get_filename_component(src "${DOSSIER}" DIRECTORY)
endif()
file(GLOB_RECURSE fichiers "${DOSSIER}/*.h" "${DOSSIER}/*.cpp")
if(NOT fichiers)
  message(FATAL_ERROR "${DOSSIER} : aucune source à vérifier")
endif()
set(fautes "")
foreach(f IN LISTS fichiers)
  file(STRINGS "${f}" lignes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(l IN LISTS lignes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" chemin "${l}")
    if(NOT chemin MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" tete "${chemin}")
    # A header of another folder of src/ (system headers are not ours).
    if(IS_DIRECTORY "${src}/${tete}" AND NOT tete IN_LIST permis)
      file(RELATIVE_PATH nom "${DOSSIER}" "${f}")
      string(APPEND fautes "\n  ${nom} inclut ${chemin}")
    endif()
  endforeach()
endforeach()
if(fautes)
  string(REPLACE ";" ", " liste "${permis}")
  message(FATAL_ERROR "${DOSSIER} ne doit inclure que ${liste} :${fautes}")
endif()
