# kaviron_layer(NAME [DEPENDS LOWER...]) makes the static library
# kaviron_NAME from NAME/*.cpp.  Its include root holds a link to NAME/ alone,
# and it sees the roots of the layers it depends on, so `#include "NAME/x.h"`
# works from NAME and from above, while an include of a higher folder finds
# no such file.
function(kaviron_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  if(sources)
    add_library(kaviron_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(kaviron_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(kaviron_${name} ${scope} ${root})
  foreach(lower IN LISTS ARG_DEPENDS)
    target_link_libraries(kaviron_${name} ${scope} kaviron_${lower})
  endforeach()
endfunction()
