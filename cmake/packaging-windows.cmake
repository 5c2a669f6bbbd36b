# Packs the Windows build as a .zip for users without any tools: monotonic.exe (statically
# linked, so it needs no DLLs), the test cases in input/ beside it, since the program reads
# input/ below its working directory, and README.txt on how to run it.

install(TARGETS monotonic RUNTIME DESTINATION .)
install(DIRECTORY ${seriesDataDirectory}/ DESTINATION input)
install(FILES ${PROJECT_SOURCE_DIR}/input/README.md DESTINATION input)

# Notepad and the console show a text with CR LF line ends best.
file(READ ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME monotonic)
set(CPACK_PACKAGE_VENDOR "monotonic maintainers")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(CPack)
