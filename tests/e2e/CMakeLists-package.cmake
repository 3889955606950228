# The Debian package that `make package` builds, unpacked and checked file by file, then started under
# Xvfb; skipped (77) until the package has been built.
add_test(NAME package_deb
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/package.py ${LEXIQUESTER_DEB_FILE}
            ${PROJECT_SOURCE_DIR}/dic/dict)
set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
