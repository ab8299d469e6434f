# Both programs as WebAssembly modules for the page: zorvane.js / zorvane.wasm and a page
# zorvane.html around them (the same for zorvane48). The examples are embedded in the
# module. Beside them: each page's web app manifest, the icon and the service worker
# that keeps the page for offline use, shared by both pages. The page is written after
# each link, with the build's id (web/stamp_page.cmake): build the targets zorvane-page
# and zorvane48-page.
foreach(program zorvane zorvane48)
  set_target_properties(${program} PROPERTIES SUFFIX ".js")
  target_link_options(${program} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 --profiling-funcs
    # A run-time error's stop, and a file's failure on its way there, wait for nothing in
    # the page (the page keeps the box), so the arithmetic, the files and the meters that
    # may meet one carry no bookkeeping for a suspension: a tenth of zorvane48's time. A
    # wait added on that way would stop the page; the browser test's run-time error takes it.
    "-sASYNCIFY_REMOVE=['ioErrorStop*','TextFile::fail*']"
    -sMODULARIZE -sEXPORT_NAME=create_${program}
    -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/examples@/examples")
  set(PROGRAM ${program})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${program}.html
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DSOURCE=${CMAKE_SOURCE_DIR}/web/page.html
            -DDIR=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/web/stamp_page.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/web/page.html ${CMAKE_SOURCE_DIR}/web/stamp_page.cmake
    VERBATIM)
  add_custom_target(${program}-page ALL DEPENDS ${CMAKE_BINARY_DIR}/${program}.html)
  configure_file(${CMAKE_SOURCE_DIR}/web/page.webmanifest ${CMAKE_BINARY_DIR}/${program}.webmanifest @ONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/web/page-worker.js ${CMAKE_BINARY_DIR}/page-worker.js COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/desktop/icons/zorvane-256.png ${CMAKE_BINARY_DIR}/zorvane-icon.png COPYONLY)
