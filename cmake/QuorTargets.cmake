# The helpers every folder's CMakeLists.txt uses, so that all libraries, tests, benchmarks and fuzz
# targets are built the same way.

function(quor_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # g++ 12 reports impossible overlaps inside std::string concatenation at -O2 and above (GCC bug
    # 105329): a false positive in the library's own code, so that one check is left to clang.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(QUOR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A class that overrides a virtual says so, and no declaration hides a virtual of its base: a member
# that silently fails to override, or a data member or overload that hides an interface's operation,
# loses what a reader or writer answers without any test noticing. These two are errors on both
# compilers whatever QUOR_WERROR says. The catalog library and the application turn them on for every
# target of their folders (add_compile_options(${QUOR_STRICT_OVERRIDES})).
set(QUOR_STRICT_OVERRIDES -Werror=suggest-override -Werror=overloaded-virtual)
# clang reports a missing `override` in a class that marks its other overrides under a warning of its
# own, which -Werror=suggest-override leaves a warning.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND QUOR_STRICT_OVERRIDES -Werror=inconsistent-missing-override)
endif()

# The standard library and fmt headers nearly every file includes, compiled once per target (they are
# most of each file's front-end time). QUOR_PCH=OFF builds without. On by default with clang only: g++ 12
# loses the standard headers' system-header status when they come from a precompiled header, and then
# reports its own false positives inside std::string (-Warray-bounds, -Wstringop-overflow; GCC bug
# 105651) as errors.
set(QUOR_PCH_HEADERS <algorithm> <atomic> <chrono> <cstdint> <exception> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <unordered_map> <utility> <variant>
    <vector> <fmt/format.h>)
function(quor_precompile target)
    if(QUOR_PCH)
        target_precompile_headers(${target} PRIVATE ${QUOR_PCH_HEADERS})
    endif()
endfunction()

# Collects the .cpp files below DIR, leaving out tests, benchmarks, fuzz targets, examples and the
# folders given in EXCLUDE (relative to DIR).
function(quor_collect_sources out dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp")
    set(result)
    foreach(f IN LISTS files)
        file(RELATIVE_PATH rel "${dir}" "${f}")
        set(skip FALSE)
        foreach(ex IN ITEMS tests bench fuzz examples ${ARG_EXCLUDE})
            if(rel MATCHES "^${ex}/" OR rel MATCHES "/${ex}/")
                set(skip TRUE)
            endif()
        endforeach()
        if(NOT skip)
            list(APPEND result "${f}")
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# quor_library(NAME quor-core DIR <folder> [EXCLUDE sub ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(quor_library)
    cmake_parse_arguments(ARG "" "NAME;DIR" "EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    quor_collect_sources(sources "${ARG_DIR}" EXCLUDE ${ARG_EXCLUDE})
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    quor_warnings(${ARG_NAME})
    quor_precompile(${ARG_NAME})
endfunction()

# quor_data_dir_source(target data_dir): the test data folder and the default resource folder of a
# test or benchmark program.
function(quor_data_dir_source target data_dir)
    # The folder's path is compiled into one small file of the program's own instead of into every
    # test file's command line, so that the test files build the same in every checkout of the project
    # and ccache shares them.
    # The same file points the program at the build's resources when nothing else does: the programs
    # are built in the module's folder, away from `resources/` beside the application, so a program
    # run by hand (not through CTest, which names the folder) would otherwise find no template,
    # string table or model. A folder the caller names still wins.
    set(data_dir_source ${CMAKE_CURRENT_BINARY_DIR}/${target}-data-dir.cpp)
    string(CONCAT data_dir_content
        "#include <cstdlib>\n"
        "extern \"C\" const char* quorTestDataDir() { return \"${data_dir}\"; }\n"
        "namespace {\n"
        "const bool quorBuildResourceFolderDefault = [] {\n"
        "    const char* folder = std::getenv(\"QUOR_RESOURCE_DIR\");\n"
        "    if (folder == nullptr || *folder == '\\0')\n"
        "        ::setenv(\"QUOR_RESOURCE_DIR\", \"${PROJECT_BINARY_DIR}/resources\", 1);\n"
        "    return true;\n"
        "}();\n"
        "} // namespace\n")
    file(CONFIGURE OUTPUT ${data_dir_source} CONTENT "${data_dir_content}")
    target_sources(${target} PRIVATE ${data_dir_source})
endfunction()

# quor_tests(NAME quor-core-tests DIR <folder> LIBS ... [EXCLUDE sub ...] [ENVIRONMENT VAR=value ...]
#            [DATA_DIR <folder>])
# One GoogleTest program per folder; its tests are registered with CTest one by one. QUOR_TEST_DATA_DIR
# names <folder>/data, or DATA_DIR when the program reads another module's sample files.
function(quor_tests)
    cmake_parse_arguments(ARG "" "NAME;DIR;DATA_DIR" "LIBS;EXCLUDE;ENVIRONMENT;SOURCES" ${ARGN})
    if(NOT QUOR_BUILD_TESTS)
        return()
    endif()
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
        foreach(ex IN ITEMS data support ${ARG_EXCLUDE})
            list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
        endforeach()
    endif()
    add_executable(${ARG_NAME} ${sources})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT ARG_DATA_DIR)
        set(ARG_DATA_DIR ${ARG_DIR}/data)
    endif()
    quor_data_dir_source(${ARG_NAME} ${ARG_DATA_DIR})
    target_compile_definitions(${ARG_NAME} PRIVATE "QUOR_TEST_DATA_DIR=quorTestDataDir()")
    target_compile_options(${ARG_NAME} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/QuorTestDataDir.h")
    # The test files themselves are built unoptimised: optimising their long, macro-expanded bodies
    # more than doubled their compile time, which is half of every build (three builds in CI), and
    # the code they test, in the libraries, stays optimised as the build type says.
    target_compile_options(${ARG_NAME} PRIVATE -O0)
    quor_warnings(${ARG_NAME})
    quor_precompile(${ARG_NAME})
    # The tests are listed when the program is linked, not when CTest starts: two CTest runs of one
    # build folder at once would both write the list, each into the other's (CMake writes it in pieces),
    # and run some tests twice and others never, until the program is linked again.
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QUOR_RESOURCE_DIR=${PROJECT_BINARY_DIR}/resources;${ARG_ENVIRONMENT}")
endfunction()

# quor_benchmark(NAME core-bench SOURCES ... LIBS ...): built only by `make bench`.
function(quor_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT QUOR_BUILD_BENCHMARKS)
        return()
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    # Benchmarks that stand on the tests' support code find the module's test data as the tests do.
    quor_data_dir_source(${ARG_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/../tests/data)
    # Built in the test build too (CI checks that they compile there); without the libraries' debug
    # sections each would weigh hundreds of megabytes for nothing a benchmark needs.
    target_link_options(${ARG_NAME} PRIVATE -Wl,--strip-debug)
    quor_warnings(${ARG_NAME})
    add_dependencies(quor-benchmarks ${ARG_NAME})
endfunction()

# quor_fuzzer(NAME plist-fuzz SOURCES ... LIBS ...): a libFuzzer target, built only by `make fuzz`.
function(quor_fuzzer)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT QUOR_FUZZ)
        return()
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address)
    add_dependencies(quor-fuzzers ${ARG_NAME})
endfunction()

# quor_include_check(TARGET t SCOPE <include prefix> ALLOWED <prefixes> DIRS <folders> [FILES <files>])
# Makes the build of `t` fail when a source or header below DIRS (or among FILES) includes a header
# whose path starts with SCOPE but with none of ALLOWED: the layers of a library can then only include
# downwards, and the build itself refuses a wrong-way include.
function(quor_include_check)
    cmake_parse_arguments(ARG "" "TARGET;SCOPE" "ALLOWED;DIRS;FILES" ${ARGN})
    set(files ${ARG_FILES})
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp" "${dir}/*.def")
        list(APPEND files ${found})
    endforeach()
    list(SORT files)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.includes.txt)
    string(REPLACE ";" "\n" lines "${files}")
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${lines}\n" @ONLY)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.includes.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DNAME=${ARG_TARGET} -DSCOPE=${ARG_SCOPE} "-DALLOWED=${ARG_ALLOWED}"
            -DROOT=${PROJECT_SOURCE_DIR} -DLIST=${list_file} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking what ${ARG_TARGET} includes"
        VERBATIM)
    add_custom_target(${ARG_TARGET}-includes DEPENDS ${stamp})
    add_dependencies(${ARG_TARGET} ${ARG_TARGET}-includes)
endfunction()

# quor_member_hiding_check(TARGET t INTERFACES <headers> DIRS <folders> [CONTEXT <folders>])
# Makes the build of `t` fail when a class defined below DIRS (headers and sources, nested and local
# classes too) derives from a class of the INTERFACES headers and declares a data member named like a
# virtual function of a class it derives from: such a member compiles, and callers of the function get
# the interface's default instead of the member's value. The headers below CONTEXT (lower layers) are
# read so that a base between the class and the interface is followed; they are not checked.
# cmake/CheckHiddenMembers.py says what it reads and how.
function(quor_member_hiding_check)
    cmake_parse_arguments(ARG "" "TARGET" "INTERFACES;DIRS;CONTEXT" ${ARGN})
    set(lines)
    set(files ${ARG_INTERFACES})
    foreach(header IN LISTS ARG_INTERFACES)
        list(APPEND lines "interface ${header}")
    endforeach()
    set(checked)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp")
        list(APPEND checked ${found})
    endforeach()
    foreach(dir IN LISTS ARG_CONTEXT)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.h")
        list(SORT found)
        foreach(header IN LISTS found)
            if(NOT header IN_LIST files AND NOT header IN_LIST checked)
                list(APPEND lines "context ${header}")
                list(APPEND files ${header})
            endif()
        endforeach()
    endforeach()
    list(SORT checked)
    foreach(file IN LISTS checked)
        list(APPEND lines "checked ${file}")
    endforeach()
    list(APPEND files ${checked})
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.members.txt)
    string(REPLACE ";" "\n" text "${lines}")
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}\n" @ONLY)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.members.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/CheckHiddenMembers.py ${ARG_TARGET} ${list_file}
            ${stamp}
        DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckHiddenMembers.py
        COMMENT "Checking the data members of ${ARG_TARGET}"
        VERBATIM)
    add_custom_target(${ARG_TARGET}-members DEPENDS ${stamp})
    add_dependencies(${ARG_TARGET} ${ARG_TARGET}-members)
endfunction()
