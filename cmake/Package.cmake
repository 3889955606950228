# The Debian package is built from debian/ with debhelper: `make package` runs
# scripts/build-package, which copies the sources into build/package/lexiquester-VERSION and runs
# dpkg-buildpackage -us -uc -b there, so the .deb files land in build/package/.
#
# Here only its file name, for the tests that unpack it: the version is the one debian/changelog
# gives (which should be the project's; the package test compares them).
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^[^ ]+ \\(([^)]+)\\).*" "\\1" LEXIQUESTER_DEB_VERSION "${changelog_head}")
if(NOT LEXIQUESTER_DEB_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "debian/changelog is at ${LEXIQUESTER_DEB_VERSION}, the project at ${PROJECT_VERSION}: "
                    "add a changelog entry for the new version (dch -v ${PROJECT_VERSION})")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE LEXIQUESTER_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT LEXIQUESTER_DEB_ARCH)
    set(LEXIQUESTER_DEB_ARCH unknown)
endif()
if(NOT DEFINED LEXIQUESTER_PACKAGE_DIR)
    set(LEXIQUESTER_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
endif()
set(LEXIQUESTER_DEB_FILE ${LEXIQUESTER_PACKAGE_DIR}/lexiquester_${LEXIQUESTER_DEB_VERSION}_${LEXIQUESTER_DEB_ARCH}.deb)
