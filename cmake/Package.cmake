# Building a Debian package of the game: `make package` configures a build with
# LEXIQUESTER_SYSTEM_LAYOUT=ON and prefix /usr in build/package and runs `cpack -G DEB` there.
set(LEXIQUESTER_MAINTAINER "Lexiquester developers <lexiquester@example.org>" CACHE STRING
    "The package's maintainer, \"Name <address>\"")
# Where the .deb is written (-DLEXIQUESTER_PACKAGE_DIR=... to look elsewhere): this build's folder when
# it makes the package, else the folder of its own that `make package` uses inside this build.
if(NOT DEFINED LEXIQUESTER_PACKAGE_DIR)
    if(LEXIQUESTER_SYSTEM_LAYOUT)
        set(LEXIQUESTER_PACKAGE_DIR ${CMAKE_BINARY_DIR})
    else()
        set(LEXIQUESTER_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
    endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexiquester)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lexiquester developers")
set(CPACK_PACKAGE_CONTACT ${LEXIQUESTER_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typing game: type back the words a quiz bot posts")
# The extended description; CPack indents it and turns the empty line into Debian's " .".
set(CPACK_PACKAGE_DESCRIPTION "Lexiquester is a game for practising fast typing, shaped like a chat with a
quiz bot. The bot posts a random word from a dictionary; type it back and
press Enter. A correct answer is timed to the hundredth of a second, scores
points, grows the streak of correct answers and may set a speed record for
words of its length.

The game speaks Russian and ships a Russian dictionary with English
explanations; further dictionaries are plain text files.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LEXIQUESTER_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The libraries the program links to, as dpkg-shlibdeps finds them in the binary, and the
# sound server backend of libcanberra, which libcanberra0 only suggests.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcanberra-pulse")
# The fonts the game offers, the desktop's sound theme and Qt's Russian texts for its dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation2, sound-theme-freedesktop, qt6-translations-l10n")
# A stripped program; its debug symbols go into lexiquester-dbgsym (a .ddeb beside the .deb).
# (CPack splits and strips them itself; CPACK_STRIP_FILES would strip first and leave nothing to split.)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/RepairDebugPackage.cmake)
# Folders and files as Debian expects them: root-owned, 0755 and 0644.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)


# The package's file name, for the test that unpacks it.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE LEXIQUESTER_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT LEXIQUESTER_DEB_ARCH)
    set(LEXIQUESTER_DEB_ARCH unknown)
endif()
set(LEXIQUESTER_DEB_FILE ${LEXIQUESTER_PACKAGE_DIR}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${LEXIQUESTER_DEB_ARCH}.deb)

# Only a build in the system's layout makes a package: the player's layout installs a writable
# program folder and an uninstall manifest, which belong in no package.
if(LEXIQUESTER_SYSTEM_LAYOUT)
    # What Debian asks of every package: the copyright and the changelog, beside the other docs.
    # The changelog's date is the release's (see LEXIQUESTER_RELEASE_DATE in Install.cmake).
    string(TIMESTAMP LEXIQUESTER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${LEXIQUESTER_DATA_BINARY_DIR}/changelog @ONLY)
    add_custom_command(OUTPUT ${LEXIQUESTER_DATA_BINARY_DIR}/changelog.gz
        COMMAND gzip -9nf --keep ${LEXIQUESTER_DATA_BINARY_DIR}/changelog
        DEPENDS ${LEXIQUESTER_DATA_BINARY_DIR}/changelog
        VERBATIM)
    add_custom_target(lexiquester_docs DEPENDS ${LEXIQUESTER_DATA_BINARY_DIR}/changelog.gz)
    add_dependencies(lexiquester_data lexiquester_docs)
    install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${LEXIQUESTER_DATA_BINARY_DIR}/changelog.gz
            DESTINATION share/doc/lexiquester)

    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
    include(CPack)
endif()
