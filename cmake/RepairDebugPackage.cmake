# Run by CPack after it has written the packages (CPACK_POST_BUILD_SCRIPTS): rebuilds the debug
# symbols package as Debian's own -dbgsym packages are made. CPack 3.25 lists the symbols file in
# md5sums by its absolute path in the staging folder and gives the package no documentation; here
# the package gets md5sums relative to its root, a 0644 symbols file and /usr/share/doc/NAME-dbgsym
# as a link to NAME's documentation (copyright, changelog), which it depends on.
string(TOLOWER "${CPACK_PACKAGE_NAME}" name)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
        continue()
    endif()
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repaired-dbgsym")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

    file(GLOB_RECURSE symbols LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
    set(sums "")
    foreach(file IN LISTS symbols)
        file(CHMOD "${tree}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${tree}/${file}" sum)
        string(APPEND sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")

    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${name}" "${tree}/usr/share/doc/${name}-dbgsym" SYMBOLIC)

    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
    message(STATUS "Repaired the debug symbols package ${package}")
endforeach()
