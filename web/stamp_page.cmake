# The page of one program with the build's id in the names it loads: the first digits of
# the hash of its .js and .wasm, so that a returning visitor gets the three files of one
# build together. Run after each link, as the wasm changes without a new configure.
#   cmake -DPROGRAM=zorvane -DSOURCE=web/page.html -DDIR=build-web -P web/stamp_page.cmake
file(SHA256 ${DIR}/${PROGRAM}.js script_hash)
file(SHA256 ${DIR}/${PROGRAM}.wasm module_hash)
string(SHA256 both "${script_hash}${module_hash}")
string(SUBSTRING "${both}" 0 12 BUILD_ID)
configure_file(${SOURCE} ${DIR}/${PROGRAM}.html @ONLY)
