# The WebAssembly build of the engine (emcmake cmake; scripts/web.sh).
#
# The program's SSE2 paths run on WebAssembly's 128-bit SIMD, which the
# compiler maps them to: the same operations on each lane, as on x86, and
# twice as fast as the scalar paths. Exceptions are caught as natively, so
# that a failed allocation ends the run with its message, as run() promises.
add_compile_options(-msimd128 -msse2 -fexceptions)
add_link_options(-fexceptions)

# peakrisk_host_headers(NAME HEADER) makes the interface target NAME::NAME
# of a header-only library installed on the host, seen through a folder of
# its own that holds nothing but a link to the header's top folder: the
# rest of /usr/include belongs to the host's C library, not WebAssembly's.
function(peakrisk_host_headers name header)
  string(REGEX MATCH "^[^/]+" top ${header})
  find_path(${name}_HOST_INCLUDE ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  set(root ${PROJECT_BINARY_DIR}/host_headers/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${top})
    file(CREATE_LINK ${${name}_HOST_INCLUDE}/${top} ${root}/${top} SYMBOLIC)
  endif()
  add_library(${name}::${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name}::${name} INTERFACE ${root})
endfunction()
