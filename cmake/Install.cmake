# What `cmake --install` puts in place, and the Debian package CPack makes of it. Included last,
# once every program's target exists: the debugger's rules apply when it is built.
include(GNUInstallDirs)

# The package is called talven, so its documentation goes where Debian looks for it.
set(TALVEN_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/talven)
set(TALVEN_INSTALL_EXAMPLESDIR ${CMAKE_INSTALL_DATADIR}/talven/examples)
set(TALVEN_INSTALL_MAN1DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tlv0 dendrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Tlv0Debug)
  install(TARGETS Tlv0Debug RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${TALVEN_INSTALL_EXAMPLESDIR})
# The copyright file carries the program's own legal notice; the changelog, in Debian's form,
# names the version and the maintainer (dated by SOURCE_DATE_EPOCH when set).
set(TALVEN_PACKAGE_MAINTAINER "The TALVEN developers <talven@example.org>" CACHE STRING
    "Maintainer named in the Debian package")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
string(TIMESTAMP TALVEN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
find_program(TALVEN_GZIP gzip)
if(NOT TALVEN_GZIP)
  message(FATAL_ERROR "The manual pages and the changelog need gzip")
endif()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${TALVEN_GZIP} -9nkf ${PROJECT_BINARY_DIR}/changelog
  # gzip gives the copy its source's time, which would leave it out of date for ever.
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(talven_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/copyright
        ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${TALVEN_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${TALVEN_INSTALL_DOCDIR})

# The file types, so that file managers name models and sequence files; the debugger's entry
# offers itself for models.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/talven.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# Manual pages, made from the programs themselves at each build so that they say what the
# programs do; compressed, as man finds them and Debian wants them.
find_program(TALVEN_HELP2MAN help2man)
if(NOT TALVEN_HELP2MAN)
  message(FATAL_ERROR "The manual pages need help2man (scripts/setup installs it)")
endif()
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_src ${PROJECT_SOURCE_DIR}/packaging/man)
set(man_pages)
# help2man reads the page's date from SOURCE_DATE_EPOCH when set; gzip -n leaves out the time.
add_custom_command(
  OUTPUT ${man_dir}/tlv0.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND ${CMAKE_COMMAND} -DTLV0=$<TARGET_FILE:tlv0> -DWRITTEN=${man_src}/tlv0.h2m
          -DOUTPUT=${man_dir}/tlv0.h2m -P ${PROJECT_SOURCE_DIR}/cmake/Tlv0ManInclude.cmake
  COMMAND ${TALVEN_HELP2MAN} --no-info --no-discard-stderr --include=${man_dir}/tlv0.h2m
          --output=${man_dir}/tlv0.1 $<TARGET_FILE:tlv0>
  COMMAND ${TALVEN_GZIP} -9nf ${man_dir}/tlv0.1
  DEPENDS tlv0 ${man_src}/tlv0.h2m ${PROJECT_SOURCE_DIR}/cmake/Tlv0ManInclude.cmake
  COMMENT "Manual page of tlv0"
  VERBATIM)
list(APPEND man_pages ${man_dir}/tlv0.1.gz)
# The usage in English, as the rest of the page.
add_custom_command(
  OUTPUT ${man_dir}/dendrix.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND ${TALVEN_HELP2MAN} --no-info --no-discard-stderr "--help-option=-lang e --help"
          --include=${man_src}/dendrix.h2m --output=${man_dir}/dendrix.1 $<TARGET_FILE:dendrix>
  COMMAND ${TALVEN_GZIP} -9nf ${man_dir}/dendrix.1
  DEPENDS dendrix ${man_src}/dendrix.h2m
  COMMENT "Manual page of dendrix"
  VERBATIM)
list(APPEND man_pages ${man_dir}/dendrix.1.gz)

if(TARGET Tlv0Debug)
  # The debugger's usage goes through its message box and catalogue: its page is written by hand
  # beside the program and made into roff here.
  add_custom_command(
    OUTPUT ${man_dir}/Tlv0Debug.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${man_src}/Tlv0Debug.md -DOUTPUT=${man_dir}/Tlv0Debug.1
            -DTITLE=Tlv0Debug -DSECTION=1 "-DSOURCE=TALVEN ${PROJECT_VERSION}"
            -P ${PROJECT_SOURCE_DIR}/cmake/MarkdownToMan.cmake
    COMMAND ${TALVEN_GZIP} -9nf ${man_dir}/Tlv0Debug.1
    DEPENDS ${man_src}/Tlv0Debug.md ${PROJECT_SOURCE_DIR}/cmake/MarkdownToMan.cmake
    COMMENT "Manual page of Tlv0Debug"
    VERBATIM)
  list(APPEND man_pages ${man_dir}/Tlv0Debug.1.gz)
endif()
add_custom_target(talven_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${TALVEN_INSTALL_MAN1DIR})

# The debugger's desktop entry and its icon, drawn once as SVG and rendered at the sizes of the
# hicolor theme at build time.
if(TARGET Tlv0Debug)
  find_program(TALVEN_RSVG_CONVERT rsvg-convert)
  if(NOT TALVEN_RSVG_CONVERT)
    message(FATAL_ERROR "The debugger's icons need rsvg-convert (scripts/setup installs it)")
  endif()
  set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/icons/talven-tlv0debug.svg)
  set(icon_dir ${PROJECT_BINARY_DIR}/icons)
  set(icon_pngs)
  foreach(size 16 32 48 64 128 256)
    set(png ${icon_dir}/${size}x${size}/talven-tlv0debug.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}x${size}
      COMMAND ${TALVEN_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Icon of Tlv0Debug, ${size}x${size}"
      VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(talven_icons ALL DEPENDS ${icon_pngs})
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/talven-tlv0debug.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# The Debian package: `cpack -G DEB` in a build folder (scripts/package makes one in Release).
set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VENDOR "The TALVEN developers")
set(CPACK_PACKAGE_CONTACT "${TALVEN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toolchain for the TALVEN reliability modelling language")
# The summary above is the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TALVEN is a bilingual (French/English) declarative language in which
reliability engineers describe industrial installations: objects and their
attributes, interaction rules, occurrence rules with probability laws.
.
This package holds tlv0, the console companion that checks, compiles and
simulates models and verifies recorded sequences, dendrix, which builds fault
trees from a compiled model, and, when built, Tlv0Debug, the desktop debugger,
with example models and manual pages.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the binaries, found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window-system plugins at run time, which no binary names: without them the
# debugger's window cannot open.
if(TARGET Tlv0Debug)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)

# The installed tree works on its own: installed into a fresh prefix, its programs run from
# there on the installed examples, and its pages read.
if(TALVEN_TESTS)
  set(install_test ${PROJECT_SOURCE_DIR}/tests/install/installed_tree.sh ${CMAKE_COMMAND}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_BINDIR}
                   ${TALVEN_INSTALL_EXAMPLESDIR} ${TALVEN_INSTALL_MAN1DIR} ${CMAKE_INSTALL_DATADIR}
                   ${TALVEN_INSTALL_DOCDIR} $<BOOL:${TALVEN_SANITIZE}>)
  add_test(NAME install.tree COMMAND ${install_test} tree)
  # Status 77, skipped, in a build without the debugger.
  add_test(NAME install.debugger COMMAND ${install_test} debugger$<$<TARGET_EXISTS:Tlv0Debug>:-built>)
  set_tests_properties(install.debugger PROPERTIES SKIP_RETURN_CODE 77)
  # Each installation rewrites the build's list of installed files.
  set_tests_properties(install.tree install.debugger PROPERTIES RESOURCE_LOCK talven_install)
  # The desktop entry and the file types, by their own validators.
  add_test(NAME install.desktop_files
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/desktop_files.sh ${PROJECT_SOURCE_DIR})
endif()
