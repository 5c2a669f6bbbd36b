# Installs the program the way Debian lays out a console program, and packs it as two .debs, split
# as a distribution would split it:
#   monotonic: bin/monotonic, share/man/man1/monotonic.1.gz, the small test cases in
#     share/monotonic/input/, and the copyright file, changelog and README in
#     share/doc/monotonic/ (cmake/debian.cmake);
#   monotonic-data, Architecture: all: the stress series, 24 MB that are the same bytes on every
#     architecture, in share/monotonic/input/ beside the small ones, and its own copy of the
#     copyright file and changelog. monotonic recommends it, so that apt brings both, and runs
#     without it.
# The program reads input/ below its working directory, so share/monotonic is where the shipped
# test cases are run from.

# The directories that the install creates get these whatever the umask, as the files do.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(seriesDestination ${CMAKE_INSTALL_DATADIR}/monotonic/input)
install(TARGETS monotonic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# Where the install strips, it drops the compiler's notes as well, as Debian's dh_strip does.
set(installedProgram "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:monotonic>")
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installedProgram}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT program)
install(FILES ${smallSeriesFiles} DESTINATION ${seriesDestination} COMPONENT program)
install(FILES ${stressSeriesFiles} DESTINATION ${seriesDestination} COMPONENT data)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME monotonic)
set(CPACK_PACKAGE_VENDOR "monotonic maintainers")
set(CPACK_PACKAGE_CONTACT ${MONOTONIC_MAINTAINER})
# One .deb for each install component: program is monotonic, data is monotonic-data.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program data)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME monotonic)
set(CPACK_DEBIAN_DATA_PACKAGE_NAME monotonic-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
# Both come from the one source, whose changelog they ship.
set(CPACK_DEBIAN_PACKAGE_SOURCE monotonic)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "monotonic-data (= ${PROJECT_VERSION})")
# CPack puts the summary in front of a component's description unless it is CPack's own default,
# so each description below begins with its package's own summary instead.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# dpkg shows the long description as it stands, so its lines are broken here.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "decide whether a series of integers is strictly increasing
monotonic reads a series of 32-bit integers from a text file or from the
keyboard and tells whether every element is greater than the one before it,
with a short echo of the series. It runs a menu dialogue on the console, or
judges the one file named on its command line.
.
The package ships the program's small test cases in
/usr/share/monotonic/input; monotonic-data adds the stress series.")
set(CPACK_DEBIAN_DATA_DESCRIPTION
    "stress series for monotonic
The four stress test cases of monotonic, series of 100,000 and 1,000,000
32-bit integers, rising or with one failing pair in the middle, in
/usr/share/monotonic/input beside the program's small test cases.")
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
# Names the packages monotonic_<version>_<architecture>.deb and monotonic-data_<version>_all.deb,
# as Debian does.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Derives the libc and libstdc++ dependencies from the executable itself.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)

include(CPack)
