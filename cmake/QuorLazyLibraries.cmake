# quor_lazy_libraries(TARGET <executable> LIBRARIES vips avformat ...)
#
# Links an executable so that the shared libraries named (lib<name>.so on its link line) are loaded
# when the program first calls one of their functions instead of before main(). Loading libvips, the
# video libraries and the image codecs with their hundred-odd dependencies was most of the
# application's start-up, and nothing calls them until the first image or video is read.
#
# The link runs through cmake/LinkLazyLibraries.py, which links the program normally first, lists the
# functions it takes from each of those libraries (its undefined dynamic symbols that the library
# exports), and links it again with one jump per function instead of the library; the jumps load the
# library on first use (platform/LazyLibraries). So the list follows the code: a new call is listed at
# its next link, and a call the list misses fails the link. A library from which the program uses data
# stays linked at start. Off x86_64, or without nm and readelf, the program links normally.
function(quor_lazy_libraries)
    cmake_parse_arguments(ARG "" "TARGET" "LIBRARIES" ${ARGN})
    if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR NOT CMAKE_NM OR NOT CMAKE_READELF)
        return()
    endif()
    list(JOIN ARG_LIBRARIES "," names)
    set(script ${PROJECT_SOURCE_DIR}/cmake/LinkLazyLibraries.py)
    set_target_properties(${ARG_TARGET} PROPERTIES CXX_LINKER_LAUNCHER
        "${Python3_EXECUTABLE};${script};--lazy;${names};--work;${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.lazy;--nm;${CMAKE_NM};--readelf;${CMAKE_READELF};--")
    set_property(TARGET ${ARG_TARGET} APPEND PROPERTY LINK_DEPENDS ${script})
    # The resolver the jumps call.
    target_link_libraries(${ARG_TARGET} PRIVATE quor-platform)
endfunction()
