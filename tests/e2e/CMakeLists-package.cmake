# The Debian package that `make package` builds, unpacked and checked file by file, then started under
# Xvfb; skipped (77) until the package has been built.
add_test(NAME package_deb
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/package.py ${LEXIQUESTER_DEB_FILE} ${PROJECT_VERSION}
            ${PROJECT_SOURCE_DIR}/dic)
set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)

# Both manual pages of this build as man shows them, in a login without LANG and in a UTF-8 one.
add_test(NAME manual_pages
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/manpages.py
            ${LEXIQUESTER_DATA_BINARY_DIR}/lexiquester.6 ${LEXIQUESTER_DATA_BINARY_DIR}/lexiquester.ru.6)
set_tests_properties(manual_pages PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# scripts/install-deps against a stand-in apt-get and dpkg-query: the three sets, pending triggers,
# the sound server beside PipeWire, a removal that apt's simulation shows, refused; the build set
# against debian/control and CMake's pkg-config modules.
add_test(NAME install_deps
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/install_deps.py ${PROJECT_SOURCE_DIR}/scripts/install-deps)
set_tests_properties(install_deps PROPERTIES TIMEOUT 60)
