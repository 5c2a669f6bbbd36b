# Installs the program the way Debian lays out a console program, and packs it as a .deb:
#   bin/monotonic, share/man/man1/monotonic.1.gz and the test cases in share/monotonic/input/.
# The program reads input/ below its working directory, so share/monotonic is where the shipped
# test cases are run from.

install(TARGETS monotonic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The build assembles the whole data set here, the generated stress files included.
install(DIRECTORY ${seriesDataDirectory}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/monotonic/input)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME monotonic)
set(CPACK_PACKAGE_VENDOR "monotonic maintainers")
set(CPACK_PACKAGE_CONTACT "monotonic maintainers")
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

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "monotonic maintainers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Names the package monotonic_<version>_<architecture>.deb, as Debian does.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Derives the libc and libstdc++ dependencies from the executable itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
