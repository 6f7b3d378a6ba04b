# The host firmware's FV parser and the tool's listing over arbitrary images.
# The seed images are built from the manifests in corpus/fv_parser/.
set(fv_parser_seeds ${CMAKE_CURRENT_BINARY_DIR}/fv_parser-seeds)
file(GLOB fv_parser_manifests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fv_parser/*.txt)
set(fv_parser_images)
foreach(m ${fv_parser_manifests})
  get_filename_component(n ${m} NAME_WE)
  x900_fv_image(OUTPUT ${fv_parser_seeds}/${n}.fv MANIFEST ${m})
  list(APPEND fv_parser_images ${fv_parser_seeds}/${n}.fv)
endforeach()
add_custom_target(fv_parser_seeds ALL DEPENDS ${fv_parser_images})
# The fuzz build instruments every library, so the parser and the listing are
# covered through the libraries.
x900_fuzz_target(fv_parser
  SOURCES FvParserFuzz.cpp
  LIBS x900tools_fv x900host_core
  CORPUS ${fv_parser_seeds})
add_dependencies(fv_parser fv_parser_seeds)
