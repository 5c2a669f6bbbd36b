# Installs the program the way Debian lays out a console program, and packs it as a .deb:
#   bin/monotonic, share/man/man1/monotonic.1.gz, the test cases in share/monotonic/input/, and
#   the copyright file, changelog and README in share/doc/monotonic/ (cmake/debian.cmake).
# The program reads input/ below its working directory, so share/monotonic is where the shipped
# test cases are run from.

# The directories that the install creates get these whatever the umask, as the files do.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS monotonic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the install strips, it drops the compiler's notes as well, as Debian's dh_strip does.
set(installedProgram "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:monotonic>")
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installedProgram}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
# The build assembles the whole data set here, the generated stress files included.
install(DIRECTORY ${seriesDataDirectory}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/monotonic/input)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME monotonic)
set(CPACK_PACKAGE_VENDOR "monotonic maintainers")
set(CPACK_PACKAGE_CONTACT ${MONOTONIC_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decide whether a series of integers is strictly increasing")
# dpkg shows the long description as it stands, so its lines are broken here.
set(CPACK_PACKAGE_DESCRIPTION
    "monotonic reads a series of 32-bit integers from a text file or from the
keyboard and tells whether every element is greater than the one before it,
with a short echo of the series. It runs a menu dialogue on the console, or
judges the one file named on its command line.
.
The package ships the program's test cases in /usr/share/monotonic/input,
million-value stress series included.")
set(CPACK_STRIP_FILES ON)
# Every file in the package bears the source date, unless the caller of cpack sets one.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceDate.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @MONOTONIC_SOURCE_DATE_EPOCH@)
endif()
]] @ONLY)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MONOTONIC_MAINTAINER})
# Control files get 0644 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Names the package monotonic_<version>_<architecture>.deb, as Debian does.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Derives the libc and libstdc++ dependencies from the executable itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
