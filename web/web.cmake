# Both programs as WebAssembly modules for the page: zorvane.js / zorvane.wasm and a page
# zorvane.html around them (the same for zorvane48). The examples are embedded in the
# module; the page fetches nothing else.
foreach(program zorvane zorvane48)
  set_target_properties(${program} PROPERTIES SUFFIX ".js")
  target_link_options(${program} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 --profiling-funcs
    -sMODULARIZE -sEXPORT_NAME=create_${program}
    -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/examples@/examples")
  set(PROGRAM ${program})
  configure_file(${CMAKE_SOURCE_DIR}/web/page.html ${CMAKE_BINARY_DIR}/${program}.html @ONLY)
endforeach()
