# Each library of the program offers only its own folder's headers, under the folder's name, so
# `#include "link/uploadData.h"` reads the same everywhere while a library that includes a header
# of a folder it does not link (a higher layer) does not compile. The root a library offers is a
# folder in the build tree holding a link to its source folder, or to the named headers alone.
function(tesmar_public_headers target folder)
  # Windows builds take the whole source tree; the layers are checked by the Linux build.
  if(WIN32)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    return()
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  if(ARGN)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS ARGN)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
