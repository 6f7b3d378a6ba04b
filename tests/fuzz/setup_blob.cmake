# The setup-data blob check and the engine's table accessors over arbitrary
# blobs. The seeds are built from the sample board's description and the
# descriptions in corpus/setup_blob/.
set(setup_blob_seeds ${CMAKE_CURRENT_BINARY_DIR}/setup_blob-seeds)
file(GLOB setup_blob_descriptions CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/setup_blob/*.txt)
list(APPEND setup_blob_descriptions ${CMAKE_SOURCE_DIR}/sim/board/board-blob.txt)
set(setup_blob_files)
foreach(d ${setup_blob_descriptions})
  get_filename_component(n ${d} NAME_WE)
  x900_setup_blob(OUTPUT ${setup_blob_seeds}/${n}.bin DESCRIPTION ${d})
  list(APPEND setup_blob_files ${setup_blob_seeds}/${n}.bin)
endforeach()
add_custom_target(setup_blob_seeds ALL DEPENDS ${setup_blob_files})
# The check is compiled into the target itself so that libFuzzer's coverage sees it.
x900_fuzz_target(setup_blob_fuzz
  SOURCES SetupBlobFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/blob/SetupBlobCheck.cpp
  LIBS x900standalone_start x900_engine
  CORPUS ${setup_blob_seeds})
add_dependencies(setup_blob_fuzz setup_blob_seeds)
