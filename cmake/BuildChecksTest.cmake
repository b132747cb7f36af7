# Run by CTest: proves that one of the build's own checks refuses what it is there for. Every file of the
# folder CASES is handed to the check named by CHECK, and its first line says what must happen:
#   // expect: accepted
#   // expect: refused <regular expression the check's message must match>
# A refusal must name its reason, so that a case failing for another reason (an unrelated compile
# error, a missing file) does not pass. CONFIG is a file the build generates with the check's inputs,
# WORK a folder of the test's own for scratch files.
#   overrides  COMPILER, STANDARD, OPTIONS: each case is compiled (syntax only) with the project's
#              compiler and the compile options of a real target, its plain -Werror left out, so the
#              refusal comes from the options that make missing overrides and hidden virtuals errors
#   includes   ALLOWED: each case is read by cmake/CheckIncludes.cmake as a file of a layer that may
#              include those prefixes of the catalog library
#   members    PYTHON, INTERFACES, CONTEXT: each case is read by cmake/CheckHiddenMembers.py against
#              the model's interface headers, with the headers of the CONTEXT folders known
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})
set(checks ${CMAKE_CURRENT_LIST_DIR})
file(GLOB cases ${CASES}/*.cpp ${CASES}/*.h)
if(NOT cases)
    message(FATAL_ERROR "No cases in ${CASES}")
endif()
# A folder of this run's own under WORK: two runs of the suite in one build folder at once must not
# remove each other's scratch files.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}/run-${run})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(CHECK STREQUAL "overrides")
    list(REMOVE_ITEM OPTIONS -Werror)
elseif(CHECK STREQUAL "members")
    set(known)
    foreach(header IN LISTS INTERFACES)
        list(APPEND known "interface ${header}")
    endforeach()
    foreach(dir IN LISTS CONTEXT)
        file(GLOB_RECURSE headers ${dir}/*.h)
        list(SORT headers)
        foreach(header IN LISTS headers)
            if(NOT header IN_LIST INTERFACES)
                list(APPEND known "context ${header}")
            endif()
        endforeach()
    endforeach()
endif()

set(problems "")
set(count 0)
foreach(case IN LISTS cases)
    get_filename_component(name ${case} NAME)
    file(STRINGS ${case} first LIMIT_COUNT 1)
    if(first MATCHES "^// expect: accepted$")
        set(pattern "")
    elseif(first MATCHES "^// expect: refused (.+)$")
        set(pattern "${CMAKE_MATCH_1}")
    else()
        string(APPEND problems "\n  ${name}: its first line does not say what to expect")
        continue()
    endif()

    set(stamp ${WORK}/${name}.stamp)
    if(CHECK STREQUAL "overrides")
        execute_process(COMMAND ${COMPILER} ${STANDARD} ${OPTIONS} -fsyntax-only ${case}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    elseif(CHECK STREQUAL "includes")
        file(WRITE ${WORK}/${name}.list "${case}\n")
        execute_process(COMMAND ${CMAKE_COMMAND} -DNAME=quor-planted-layer -DSCOPE=catalog-library/
            "-DALLOWED=${ALLOWED}" -DROOT=${ROOT} -DLIST=${WORK}/${name}.list -DSTAMP=${stamp} -P ${checks}/CheckIncludes.cmake
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    elseif(CHECK STREQUAL "members")
        set(lines ${known} "checked ${case}")
        string(REPLACE ";" "\n" text "${lines}")
        file(WRITE ${WORK}/${name}.list "${text}\n")
        execute_process(COMMAND ${PYTHON} ${checks}/CheckHiddenMembers.py quor-planted-layer ${WORK}/${name}.list
            ${stamp} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    else()
        message(FATAL_ERROR "CHECK is overrides, includes or members, not ${CHECK}")
    endif()
    math(EXPR count "${count} + 1")

    if(pattern STREQUAL "")
        if(NOT result EQUAL 0)
            string(APPEND problems "\n  ${name} was refused:\n${output}")
        elseif(NOT CHECK STREQUAL "overrides" AND NOT EXISTS ${stamp})
            string(APPEND problems "\n  ${name} was accepted without the check's stamp")
        endif()
    elseif(result EQUAL 0)
        string(APPEND problems "\n  ${name} was accepted; it must be refused with \"${pattern}\"")
    elseif(NOT output MATCHES "${pattern}")
        string(APPEND problems "\n  ${name} was refused, but not with \"${pattern}\":\n${output}")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
if(problems)
    message(FATAL_ERROR "The ${CHECK} check did not do what its cases expect:${problems}")
endif()
message(STATUS "The ${CHECK} check did what its ${count} cases expect.")
