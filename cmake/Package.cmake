# Installation and the Debian package:
#   cmake --build build --target package   ->  build/sdobnica_<version>_amd64.deb

install(TARGETS sdobnica sdobnica-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Modules the program loads at run time install from the CMakeLists.txt that
# builds them: the browser engine into SDOBNICA_ENGINE_DESTINATION
# (toolkit/CMakeLists.txt), the package's own library folder.

install(FILES resources/package/sdobnica.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# AppStream names the file after the component's id.
install(FILES resources/package/sdobnica.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME invalid.sdobnica.sdobnica.metainfo.xml)
foreach(size 48 128 256)
  install(FILES resources/icons/sdobnica-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME sdobnica.png)
endforeach()
install(FILES resources/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The fonts' GPL and LGPL texts are Debian's, in /usr/share/common-licenses.
install(FILES resources/fonts/LICENSES.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/fonts)
# Debian keeps a native package's changelog and the manual pages compressed.
# A manual page starts with its coding line and the Latin stand-ins for its
# Cyrillic letters where the terminal has none (cyrillic.tmac).
set(compressed)
foreach(file changelog sdobnica.1 sdobnica-db.1)
  set(out ${CMAKE_BINARY_DIR}/package/${file}.gz)
  set(parts ${CMAKE_SOURCE_DIR}/resources/package/${file})
  if(file MATCHES "\\.1$")
    list(PREPEND parts ${CMAKE_SOURCE_DIR}/resources/package/cyrillic.tmac)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND ${CMAKE_COMMAND} -E cat ${parts} > ${CMAKE_BINARY_DIR}/package/${file}
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/package/${file} > ${out}
    DEPENDS ${parts} VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/package/sdobnica.1.gz ${CMAKE_BINARY_DIR}/package/sdobnica-db.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian strips the compiler's notes with the symbols (dh_strip): a stripped
# build leaves no .comment section behind. Runs after every target above and
# in the subfolders has been installed.
set(SDOBNICA_INSTALLED_ELF
    ${CMAKE_INSTALL_BINDIR}/sdobnica ${CMAKE_INSTALL_BINDIR}/sdobnica-db)
if(TARGET sdobnica_browser)
  list(APPEND SDOBNICA_INSTALLED_ELF ${SDOBNICA_ENGINE_DESTINATION}/sdobnica-browser.so)
endif()
get_property(reader_destination GLOBAL PROPERTY SDOBNICA_READER_DESTINATION)
list(APPEND SDOBNICA_INSTALLED_ELF ${reader_destination}/sdobnica-jetread)
if(CMAKE_STRIP AND NOT WIN32)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file ${SDOBNICA_INSTALLED_ELF})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"Could not strip .comment from \${file}\")
        endif()
      endforeach()
    endif()")
endif()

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
# plays the music through its plugins, and a Russian program needs Qt's own
# texts (buttons, the print dialog) in Russian.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qt6-translations-l10n")
# Without a sound server a minimal system plays the music into nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")

# Two packagings of one commit give the same bytes: the archive's times come
# from the commit (SOURCE_DATE_EPOCH), every file and folder of the staged
# tree gets that time and a mode that does not depend on the umask, and so
# do the members of the finished archive.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/ProjectConfig.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageSeal.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
# Written by cmake/Package.cmake; read by cpack before it packages.
set(SDOBNICA_SOURCE_DIR "@CMAKE_SOURCE_DIR@")
include("@CMAKE_SOURCE_DIR@/cmake/PackageEpoch.cmake")
]] @ONLY)
include(CPack)

if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME package_desktop_entry
             COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/resources/package/sdobnica.desktop)
    set_tests_properties(package_desktop_entry PROPERTIES LABELS package)
  endif()
  # Packages this build twice and checks the result; skipped (77) without dpkg-deb.
  add_test(NAME package_deb
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package_deb PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
