# kivo_include_root(TARGET [INTERFACE] FOLDER...)
#
# Every header is included by its path from the repository's root ("engine/task_queue.h"),
# but no target sees the whole root. Each library instead publishes a folder of its own under
# the build tree that holds links to just the FOLDERs it owns; a target sees those of the
# libraries it links to and nothing else. So a header of a higher layer ("engine/…" from
# app/, "cli/…" from engine/) is not found, and an import against the layers fails to compile.
function(kivo_include_root target)
  set(scope PUBLIC)
  set(folders ${ARGN})
  list(GET folders 0 first)
  if(first STREQUAL "INTERFACE")
    set(scope INTERFACE)
    list(REMOVE_AT folders 0)
  endif()
  get_filename_component(repository ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${repository}/${folder})
      message(FATAL_ERROR "kivo_include_root(${target}): no folder ${folder}")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${repository}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
