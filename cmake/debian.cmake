# What Debian asks of each binary package besides its files: the copyright file in the
# machine-readable format and the changelog in /usr/share/doc/<package>, compressed as Debian's
# own tools would, and lintian's overrides, each with the reason that it stands. The program's
# package adds the README.

set(MONOTONIC_MAINTAINER "monotonic maintainers <maintainers@monotonic.invalid>")
set(debianDirectory ${PROJECT_BINARY_DIR}/debian)

# The copyright file quotes LICENSE: its holder, and its text as the field's continuation lines,
# each indented by a blank, an empty line written as " .".
set(licenceFile ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licenceFile})
file(READ ${licenceFile} licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the licence text")
endif()
set(copyrightHolder ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" licenceText "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licenceText " ${licenceText}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debianDirectory}/copyright @ONLY)

set(documents)
foreach(source ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${PROJECT_SOURCE_DIR}/README.md)
  get_filename_component(name ${source} NAME)
  set(document ${debianDirectory}/${name}.gz)
  add_custom_command(OUTPUT ${document}
                     COMMAND gzip -9 -n -c ${source} > ${document}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name} for the package"
                     VERBATIM)
  list(APPEND documents ${document})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${documents})

# Both packages come from one source and share its copyright and changelog, as Debian's do.
install(FILES ${debianDirectory}/copyright ${debianDirectory}/changelog.gz
              ${debianDirectory}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/monotonic COMPONENT program)
install(FILES ${debianDirectory}/copyright ${debianDirectory}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/monotonic-data COMPONENT data)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/monotonic.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME monotonic COMPONENT program)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/monotonic-data.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME monotonic-data
        COMPONENT data)
