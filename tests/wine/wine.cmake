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

# orvane_add_wine_test(target): one test for the whole program, which prints
# its own summary and fails when any of its cases fails.
function(orvane_add_wine_test target)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
        FIXTURES_REQUIRED wine_prefix
        TIMEOUT 600
        LABELS windows)
endfunction()
