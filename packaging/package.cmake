# What ORB installs besides the binary, the window module and the icon (the manual page, the
# documents, the desktop entry, the shell completion, the software-centre metadata), and its
# Debian package.
# Included from the top CMakeLists.txt; `scripts/package` makes the package.

# Who makes ORB, and what the software centre and the package call it. The contact is the
# project's own address, no person's.
set(ORB_MAINTAINER "ORB developers <orb-dashboard@users.noreply.github.com>")
set(ORB_APPSTREAM_ID io.github.orb_dashboard.orb) # the project's home, reversed
set(ORB_RELEASE_DATE 2026-12-17) # of PROJECT_VERSION
set(ORB_LICENSE MIT) # SPDX; the LICENSE file

set(ORB_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORB_GENERATED ${CMAKE_BINARY_DIR}/generated)
set(ORB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orb)

# The manual page and the change log are installed compressed, as man and Debian expect.
execute_process(COMMAND date -u -R -d ${ORB_RELEASE_DATE} OUTPUT_VARIABLE ORB_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${ORB_PACKAGING_DIR}/changelog.in ${ORB_GENERATED}/changelog @ONLY)
configure_file(${ORB_PACKAGING_DIR}/orb.metainfo.xml.in
               ${ORB_GENERATED}/${ORB_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${ORB_PACKAGING_DIR}/copyright.in ${ORB_GENERATED}/copyright @ONLY)
foreach(page IN ITEMS ${CMAKE_SOURCE_DIR}/docs/orb.1 ${ORB_GENERATED}/changelog)
  get_filename_component(name ${page} NAME)
  add_custom_command(
    OUTPUT ${ORB_GENERATED}/${name}.gz
    COMMAND gzip -9 -n -c ${page} > ${ORB_GENERATED}/${name}.gz
    DEPENDS ${page}
    COMMENT "Compressing ${name}")
  list(APPEND ORB_COMPRESSED ${ORB_GENERATED}/${name}.gz)
endforeach()
add_custom_target(orb_compressed_docs ALL DEPENDS ${ORB_COMPRESSED})

install(FILES ${ORB_GENERATED}/orb.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documents lie side by side in share/doc/orb, so the README is installed with its links to
# docs/NAME written as NAME.
file(READ ${CMAKE_SOURCE_DIR}/README.md ORB_README)
string(REPLACE "](docs/" "](" ORB_README "${ORB_README}")
file(WRITE ${ORB_GENERATED}/README.md "${ORB_README}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
install(FILES ${ORB_GENERATED}/README.md ${CMAKE_SOURCE_DIR}/docs/behaviour.md
              ${CMAKE_SOURCE_DIR}/docs/json.md ${CMAKE_SOURCE_DIR}/docs/json.schema.json
              ${CMAKE_SOURCE_DIR}/docs/machine.md ${CMAKE_SOURCE_DIR}/docs/fleet.md
              ${CMAKE_SOURCE_DIR}/docs/screenshot.png
              ${CMAKE_SOURCE_DIR}/graphics/fonts/HERSHEY-NOTICE ${ORB_GENERATED}/copyright
        DESTINATION ${ORB_DOC_DIR})
install(FILES ${ORB_GENERATED}/changelog.gz DESTINATION ${ORB_DOC_DIR})
install(FILES ${ORB_GENERATED}/${ORB_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The desktop entry is named by the same id, as the metadata launches it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/orb.desktop RENAME ${ORB_APPSTREAM_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORB_PACKAGING_DIR}/orb.bash-completion RENAME orb
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# zsh finds packaged completions in vendor-completions, and those of /usr/local and other
# prefixes in site-functions; the prefix is known only when installing.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^(.*/)?usr/?$\")
    set(zsh_dir vendor-completions)
  else()
    set(zsh_dir site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zsh_dir}\"
       TYPE FILE FILES \"${ORB_PACKAGING_DIR}/_orb\")")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orb_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-screen system dashboard in 16 colours")
set(CPACK_PACKAGE_DESCRIPTION "\
ORB draws a 640x480, 16-colour dashboard in the manner of a classic PC utility.
For the drive on display it shows a pie of used and free space, a legend with
the free, used and total figures, 3-D columns and the free share; beside it a
pie of memory and a panel with the processor, its measured clock speed, the
kernel version and the optical drive. The date and time tick along below.
Drive letters stand for the mounted filesystems; left alone, ORB plays five
screen savers.
.
It shows its screen in a window, or in a terminal with sixel or kitty graphics
(over SSH too), and can write it as a PNG or print the figures as JSON.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The dependencies are read from the built files when the package is made (see below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
configure_file(${ORB_PACKAGING_DIR}/dependencies.cmake.in ${CMAKE_BINARY_DIR}/CPackDependencies.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDependencies.cmake)
include(CPack)
