# What `cmake --install` puts where, on Linux: the three tools in bin/, Velkor.so in the
# library folder, and the manual, the other documents and the examples in the
# documentation folder (share/doc/velkor), laid out as in the source tree so that their
# links between each other hold. scripts/release.sh installs with the prefix /usr into the
# Debian package's root and adds the documents rendered as HTML.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velkor)
install(TARGETS velkor-sim velkor-beacon velkor-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Velkor LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/manual.md docs/scenario-format.md docs/architecture.md docs/performance.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY docs/images docs/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
