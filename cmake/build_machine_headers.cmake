# A header-only library from the build machine's /usr/include for a cross build whose own
# system headers live elsewhere (the WebAssembly build): an interface target whose include
# folder holds a link to that library's folder alone, so the build machine's C library
# headers never mix in.
function(velkor_build_machine_headers target folder)
    set(links ${CMAKE_BINARY_DIR}/build-machine-headers/${target})
    file(MAKE_DIRECTORY ${links})
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: install its package")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${links}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${links})
endfunction()
