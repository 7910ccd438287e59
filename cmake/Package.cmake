# Installation and the Debian package:
#   cmake --build build --target package   ->  build/sdobnica_<version>_amd64.deb

install(TARGETS sdobnica sdobnica-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Modules the program loads at run time install from the CMakeLists.txt that
# builds them: the browser engine into SDOBNICA_ENGINE_DESTINATION
# (toolkit/CMakeLists.txt), the package's own library folder.

install(FILES resources/package/sdobnica.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES resources/icons/sdobnica-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME sdobnica.png)
endforeach()
install(FILES resources/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The fonts' GPL and LGPL texts are Debian's, in /usr/share/common-licenses.
install(FILES resources/fonts/LICENSES.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/fonts)
# Debian keeps a native package's changelog and the manual pages compressed.
set(compressed)
foreach(file changelog sdobnica.1 sdobnica-db.1)
  set(out ${CMAKE_BINARY_DIR}/package/${file}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/package/${file} > ${out}
    DEPENDS resources/package/${file} VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/package/sdobnica.1.gz ${CMAKE_BINARY_DIR}/package/sdobnica-db.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sdobnica)
set(CPACK_PACKAGE_VENDOR "Сдобница")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counter and back office of a chain of confectionery cafés")
set(CPACK_PACKAGE_DESCRIPTION "Сдобница sells at the counter and prints receipts, keeps the price list,\n\
the product and staff databases with their photos, shows the shop on a map\n\
and the recipes. The interface is in Russian; money is in tenge.\n\
sdobnica-db creates the database files and stores passwords.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Сдобница maintainers <maintainers@sdobnica.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # sdobnica_<version>_<architecture>.deb
set(CPACK_STRIP_FILES ON)
# The shared libraries the executables link are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is only loaded at run time cannot be computed: GStreamer decodes and
# plays the music through its plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Qt's own texts (buttons, the print dialog) in Russian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME package_desktop_entry
           COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/resources/package/sdobnica.desktop)
  set_tests_properties(package_desktop_entry PROPERTIES LABELS package)
endif()
