# The link edges of the product's libraries, one "target dependency" pair a
# line, for the layering check (tools/layers): written once every target is
# defined, so that an edge added anywhere in the tree is in it.
get_property(x900_targets GLOBAL PROPERTY X900_PRODUCT_TARGETS)
set(x900_links "")
foreach(t ${x900_targets})
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(deps ${t} ${prop})
    if(NOT deps)
      continue()
    endif()
    foreach(d ${deps})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      string(APPEND x900_links "${t} ${d}\n")
    endforeach()
  endforeach()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/layer-links.txt "${x900_links}")
