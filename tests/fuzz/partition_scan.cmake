# MBR and GPT scanning of disk images over arbitrary bytes. The reader is
# compiled into the target so that libFuzzer's coverage sees it.
x900_fuzz_target(partition_scan_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PartitionScanFuzz.cpp ${CMAKE_SOURCE_DIR}/platform/host/storage/Partitions.cpp
  LIBS x900host_core x900_include
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/partition_scan)
target_include_directories(partition_scan_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/platform/host)
