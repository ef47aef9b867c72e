# What `cmake --install` (make install) and the Debian package (make deb, through
# CPack's DEB generator) hold: the program, its manual page compressed, the licence as
# a Debian copyright file, the changelog compressed and the examples for systemd and
# cron. Both install the program stripped.
include(GNUInstallDirs)

# Directories made by an install are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(pnscan_doc_build ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${pnscan_doc_build})

# The copyright file in Debian's machine-readable form, from LICENSE: its copyright
# line, then its text from "Permission" on, each line indented, a blank line a ".".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pnscan_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" pnscan_copyright_line "${pnscan_license}")
set(pnscan_copyright_holder "${CMAKE_MATCH_1}")
string(FIND "${pnscan_license}" "Permission" pnscan_license_start)
string(SUBSTRING "${pnscan_license}" ${pnscan_license_start} -1 pnscan_license_text)
string(STRIP "${pnscan_license_text}" pnscan_license_text)
string(REPLACE "\n\n" "\n.\n" pnscan_license_text "${pnscan_license_text}")
string(REPLACE "\n" "\n " pnscan_license_text "${pnscan_license_text}")
file(WRITE ${pnscan_doc_build}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: pnscan\n"
     "\n"
     "Files: *\n"
     "Copyright: ${pnscan_copyright_holder}\n"
     "License: Expat\n"
     " ${pnscan_license_text}\n")

# The manual page and the changelog, compressed without a time stamp, so that the
# same sources give the same files.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(pnscan_compressed_docs "")
foreach(source IN ITEMS doc/pnscan.1 doc/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${pnscan_doc_build}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${pnscan_doc_build}/${name}
    COMMAND ${GZIP_PROGRAM} -9nf ${pnscan_doc_build}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND pnscan_compressed_docs ${pnscan_doc_build}/${name}.gz)
endforeach()
add_custom_target(pnscan_docs ALL DEPENDS ${pnscan_compressed_docs})
# The program's target brings them along, so that building it is enough to install.
add_dependencies(pnscan pnscan_docs)

install(TARGETS pnscan)
install(FILES ${pnscan_doc_build}/pnscan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pnscan_doc_build}/copyright ${pnscan_doc_build}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The examples that run pnscan name it by the path the install puts it at: cron's PATH
# is /usr/bin:/bin, and a unit's ExecStart= takes a full path. Their sources name the
# package's /usr/bin/pnscan; when it installs them, an install under any prefix writes
# its own PREFIX/bin/pnscan in its place (into the build directory, then installed from
# there, so that make uninstall knows the files).
set(pnscan_program_examples crontab pnscan.service)
install(DIRECTORY doc/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN crontab EXCLUDE PATTERN pnscan.service EXCLUDE)
string(CONFIGURE [[
  set(program "@CMAKE_INSTALL_BINDIR@/pnscan")
  set(examples_destination "@CMAKE_INSTALL_DOCDIR@/examples")
  foreach(path IN ITEMS program examples_destination)
    if(NOT IS_ABSOLUTE "${${path}}")
      set(${path} "${CMAKE_INSTALL_PREFIX}/${${path}}")
    endif()
  endforeach()
  set(examples "")
  foreach(name IN ITEMS @pnscan_program_examples@)
    file(READ "@PROJECT_SOURCE_DIR@/doc/examples/${name}" text)
    string(REPLACE "/usr/bin/pnscan" "${program}" text "${text}")
    file(WRITE "@pnscan_doc_build@/installed-examples/${name}" "${text}")
    list(APPEND examples "@pnscan_doc_build@/installed-examples/${name}")
  endforeach()
  file(INSTALL DESTINATION "${examples_destination}" TYPE FILE FILES ${examples}
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
]] pnscan_install_program_examples @ONLY)
install(CODE "${pnscan_install_program_examples}")

# The Debian package: pnscan_VERSION_ARCH.deb, for /usr, its dependencies computed
# from the binary by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pnscan)
set(CPACK_PACKAGE_VENDOR "The pnscan authors")
set(CPACK_PACKAGE_CONTACT "The pnscan authors <pnscan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sum up a mail processor's log on a full-screen report")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "pnscan reads the text log of the PELICORN mail processor, counts mail\n"
    "archives unpacked and deleted, packets processed and deleted, netmail sent\n"
    "and received, echomail inbound and outbound, duplicates and errors, and\n"
    "shows the totals on a coloured 80x25 report. Run nightly from cron or a\n"
    "systemd timer it writes the day's statistics file and may set the day's\n"
    "log aside; it also shows the days back as a table, CSV, JSON or a web page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
