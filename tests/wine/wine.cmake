# Running the Windows test programs under Wine (included by tests/ on
# Windows builds). Every program runs in a Wine prefix of this build folder,
# made once by the wine_prefix fixture and stopped after the last test; the
# 64-bit programs with the 64-bit loader, the 32-bit ones with the 32-bit
# loader (plain "wine" picks the 32-bit one once it is installed).
set(ORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ORVANE_WINE_LOADER /usr/lib/wine/wine64)
else()
    set(ORVANE_WINE_LOADER /usr/lib/wine/wine)
endif()
# No Mono or Gecko (a new prefix would offer to install them, in a window
# where a display exists), and no display at all: the programs are console
# programs.
set(ORVANE_WINE_ENV WINEPREFIX=${ORVANE_WINE_PREFIX} WINEARCH=win64 WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env --unset=DISPLAY ${ORVANE_WINE_ENV} ${ORVANE_WINE_LOADER})
# Wine shows the Linux file system as drive Z:, so that a Linux path of the
# build reaches the programs as Z:/path.
set(ORVANE_TEST_PATH_PREFIX "Z:")

# The Linux build whose programs the cross-platform checks compare with and
# whose receptor the Windows programs talk to (scripts/test.sh names it).
set(ORVANE_LINUX_BUILD_DIR "" CACHE PATH "Linux build folder for the cross-platform checks")

# Test programs that talk to services (the receptor, a scripted service, a
# proxy): under Wine they cannot start Linux programs, so with_services.py
# starts those on Linux and runs the program with their ports in its
# environment. Without a Linux build they run only what needs no service.
set(ORVANE_WINE_TESTS_WITH_SERVICES ws_module_tests)
set(ORVANE_WINE_TESTS_WITHOUT_SERVICES_FILTER "RequestBody.*")

# orvane_add_wine_test(target): one test for the whole program, which prints
# its own summary and fails when any of its cases fails.
function(orvane_add_wine_test target)
    if(NOT target IN_LIST ORVANE_WINE_TESTS_WITH_SERVICES)
        add_test(NAME ${target} COMMAND ${target})
    elseif(ORVANE_LINUX_BUILD_DIR)
        add_test(NAME ${target}
                 COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/wine/with_services.py
                         ${ORVANE_LINUX_BUILD_DIR} --
                         ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
        set_tests_properties(${target} PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
    else()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "GTEST_FILTER=${ORVANE_WINE_TESTS_WITHOUT_SERVICES_FILTER}")
    endif()
    set_tests_properties(${target} PROPERTIES
        FIXTURES_REQUIRED wine_prefix
        TIMEOUT 600
        LABELS windows)
endfunction()
