# Where `cmake --install` puts the game. Two layouts:
#
# - the player's own (default, prefix ~/.local): a self-contained program folder lib/lexiquester of
#   its own, holding the program, its sound plugin and dic/, where the game keeps Settings.ini beside
#   itself, and the command bin/lexiquester, a symbolic link to the program. No data folder shares it:
#   share/lexiquester is the packaged game's per-player data folder ($XDG_DATA_HOME/lexiquester).
#   An install, a re-install and an uninstall never overwrite or remove a file the player changed or
#   made: the manifest keeps the checksum of every file the install wrote;
# - the system's (LEXIQUESTER_SYSTEM_LAYOUT=ON, prefix /usr, used by `make package`): the program in
#   games/, the shipped dictionaries in share/lexiquester/dic, found by the program as
#   <program folder>/../share/lexiquester/dic.
#
# Both add the menu entry, the icons, the AppStream metainfo and the man page under share/.
option(LEXIQUESTER_SYSTEM_LAYOUT "Install for a system prefix (a package): program in games/, dictionaries in share/lexiquester/dic" OFF)

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    if(LEXIQUESTER_SYSTEM_LAYOUT)
        set(CMAKE_INSTALL_PREFIX "/usr" CACHE PATH "Install prefix" FORCE)
    else()
        set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
    endif()
endif()

set(LEXIQUESTER_DATA_BINARY_DIR ${CMAKE_BINARY_DIR}/data)
set(LEXIQUESTER_ICON_SIZES 16 32 48 64 128 256)

# The icon in the sizes a menu asks for, rendered from the one drawing.
set(generated_data)
foreach(size IN LISTS LEXIQUESTER_ICON_SIZES)
    set(png ${LEXIQUESTER_DATA_BINARY_DIR}/icons/${size}x${size}/lexiquester.png)
    lexiquester_render_icon(${size} ${png})
    list(APPEND generated_data ${png})
endforeach()

# The man pages, English and Russian, with the version and the documentation folder filled in, each
# with the fallbacks that print the Cyrillic letters as Latin ones where the terminal has none
# (man in a login without LANG), compressed as Debian wants them (gzip -9n: no name, no time).
set(LEXIQUESTER_DOC_DIR ${CMAKE_INSTALL_PREFIX}/share/doc/lexiquester)
file(READ ${PROJECT_SOURCE_DIR}/data/cyrillic-fallbacks.tr LEXIQUESTER_MAN_FALLBACKS)
foreach(page lexiquester.6 lexiquester.ru.6)
    configure_file(${PROJECT_SOURCE_DIR}/data/${page}.in ${LEXIQUESTER_DATA_BINARY_DIR}/${page} @ONLY)
    add_custom_command(OUTPUT ${LEXIQUESTER_DATA_BINARY_DIR}/${page}.gz
        COMMAND gzip -9nf --keep ${LEXIQUESTER_DATA_BINARY_DIR}/${page}
        DEPENDS ${LEXIQUESTER_DATA_BINARY_DIR}/${page}
        COMMENT "Compressing the man page ${page}"
        VERBATIM)
    list(APPEND generated_data ${LEXIQUESTER_DATA_BINARY_DIR}/${page}.gz)
endforeach()

# The description of the game's files, which the man pages name; compressed, as Debian keeps the
# documents of a package.
add_custom_command(OUTPUT ${LEXIQUESTER_DATA_BINARY_DIR}/files.md.gz
    COMMAND gzip -9n --stdout ${PROJECT_SOURCE_DIR}/docs/files.md > ${LEXIQUESTER_DATA_BINARY_DIR}/files.md.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/files.md
    VERBATIM)
list(APPEND generated_data ${LEXIQUESTER_DATA_BINARY_DIR}/files.md.gz)

# The AppStream metainfo, with the version filled in. Its ID is the program's name, as the menu entry's
# and the package's are: the project has no domain of its own for a reverse-DNS ID (docs/packaging.md).
set(LEXIQUESTER_APP_ID lexiquester)
# The release's date is the date of the commit it is built from (the build's date outside a clone),
# so that building the same sources again gives the same files.
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(release_epoch AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})
endif()
string(TIMESTAMP LEXIQUESTER_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/lexiquester.metainfo.xml.in
               ${LEXIQUESTER_DATA_BINARY_DIR}/${LEXIQUESTER_APP_ID}.metainfo.xml @ONLY)

add_custom_target(lexiquester_data ALL DEPENDS ${generated_data})

# The shipped dictionaries lie beside the program in the player's layout, at
# <program folder>/../share/lexiquester/dic in the system's.
if(LEXIQUESTER_SYSTEM_LAYOUT)
    set(program_dir games)
    set(dictionary_dir share/lexiquester/dic)
else()
    set(program_dir lib/lexiquester)
    set(dictionary_dir lib/lexiquester/dic)
endif()

# The folders that hold what is installed: the player's layout records which of them it created,
# so that uninstalling removes those, once they are empty, and no other.
set(install_dirs ${program_dir} ${dictionary_dir} share/applications share/metainfo share/man/man6
                 share/man/ru/man6 share/doc/lexiquester share/icons/hicolor/scalable/apps)
foreach(size IN LISTS LEXIQUESTER_ICON_SIZES)
    list(APPEND install_dirs share/icons/hicolor/${size}x${size}/apps)
endforeach()
if(NOT LEXIQUESTER_SYSTEM_LAYOUT)
    list(APPEND install_dirs bin)
endif()
set(LEXIQUESTER_MANIFEST ${program_dir}/install_manifest.txt)
# Where installs before this one kept the program folder, which the packaged game also uses for
# each player's dictionaries.
set(LEXIQUESTER_OLD_FOLDER share/lexiquester)

if(NOT LEXIQUESTER_SYSTEM_LAYOUT)
    # An install made before the program folder moved to lib/lexiquester: its program goes, as
    # scripts/uninstall removes it (only what it wrote and nobody changed since); the player's
    # Settings.ini moves into the new program folder with the points left beside it, and copies of
    # the dictionaries the player changed or made there come along (the originals stay: that folder
    # is also the packaged game's dictionary folder).
    install(CODE "
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(LEXIQUESTER_MIGRATION_DIRS)
        set(old \"\${root}/${LEXIQUESTER_OLD_FOLDER}\")
        set(new \"\${root}/${program_dir}\")
        if(EXISTS \"\${old}/install_manifest.txt\")
            message(STATUS \"Moving the earlier install from \${old} to \${new}\")
            execute_process(COMMAND \"${PROJECT_SOURCE_DIR}/scripts/uninstall\" \"\${old}/install_manifest.txt\")
            set(dir \"\${CMAKE_INSTALL_PREFIX}/${dictionary_dir}\")
            while(NOT dir STREQUAL CMAKE_INSTALL_PREFIX AND NOT EXISTS \"\$ENV{DESTDIR}\${dir}\")
                list(APPEND LEXIQUESTER_MIGRATION_DIRS \"\${dir}\")
                get_filename_component(dir \"\${dir}\" DIRECTORY)
            endwhile()
            file(MAKE_DIRECTORY \"\${new}/dic\")
            if(NOT EXISTS \"\${new}/Settings.ini\")
                if(EXISTS \"\${old}/Settings.ini\")
                    file(RENAME \"\${old}/Settings.ini\" \"\${new}/Settings.ini\")
                    message(STATUS \"Moved your settings and records: \${new}/Settings.ini\")
                endif()
                # The points and records a game left beside the file when another held the folder's
                # lock (Settings.ini.pending-…, some marked as counted in the file they name) go with
                # it, to be counted there; one still being written (….tmp-…) is a leftover and stays.
                file(GLOB pending LIST_DIRECTORIES false \"\${old}/Settings.ini.pending-*\")
                foreach(side IN LISTS pending)
                    get_filename_component(name \"\${side}\" NAME)
                    string(FIND \"\${name}\" \".tmp-\" temporary)
                    if(temporary LESS 0 AND NOT IS_SYMLINK \"\${side}\" AND NOT EXISTS \"\${new}/\${name}\")
                        file(RENAME \"\${side}\" \"\${new}/\${name}\")
                        message(STATUS \"Moved the points left beside your settings: \${new}/\${name}\")
                    endif()
                endforeach()
            endif()
            file(GLOB mine LIST_DIRECTORIES false \"\${old}/dic/*\")
            foreach(dictionary IN LISTS mine)
                get_filename_component(name \"\${dictionary}\" NAME)
                if(NOT EXISTS \"\${new}/dic/\${name}\")
                    file(COPY_FILE \"\${dictionary}\" \"\${new}/dic/\${name}\")
                    message(STATUS \"Copied your dictionary: \${new}/dic/\${name}\")
                endif()
            endforeach()
        endif()
    ")

    # Before anything is copied: which of those folders (and their parents up to the prefix) are new.
    # A folder an earlier install created still counts as the game's own.
    install(CODE "
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(LEXIQUESTER_CREATED_DIRS)
        if(EXISTS \"\${root}/${LEXIQUESTER_MANIFEST}\")
            file(STRINGS \"\${root}/${LEXIQUESTER_MANIFEST}\" old_lines REGEX \"^dir\\t\")
            foreach(line IN LISTS old_lines)
                string(REGEX REPLACE \"^dir\\t-\\t\" \"\" dir \"\${line}\")
                list(APPEND LEXIQUESTER_CREATED_DIRS \"\${dir}\")
            endforeach()
        endif()
        foreach(relative ${install_dirs})
            set(dir \"\${CMAKE_INSTALL_PREFIX}/\${relative}\")
            while(NOT dir STREQUAL CMAKE_INSTALL_PREFIX AND NOT EXISTS \"\$ENV{DESTDIR}\${dir}\")
                list(APPEND LEXIQUESTER_CREATED_DIRS \"\${dir}\")
                get_filename_component(dir \"\${dir}\" DIRECTORY)
            endwhile()
        endforeach()
        if(NOT EXISTS \"\${root}\")
            list(APPEND LEXIQUESTER_CREATED_DIRS \"\${CMAKE_INSTALL_PREFIX}\")
        endif()
        list(APPEND LEXIQUESTER_CREATED_DIRS \${LEXIQUESTER_MIGRATION_DIRS})
        list(REMOVE_DUPLICATES LEXIQUESTER_CREATED_DIRS)
    ")

    # What an earlier install wrote, by checksum: only a file that still has the checksum the
    # manifest gives is replaced; one the player changed or made is kept, and said so.
    install(CODE "
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(LEXIQUESTER_OLD_LINES)
        if(EXISTS \"\${root}/${LEXIQUESTER_MANIFEST}\")
            file(STRINGS \"\${root}/${LEXIQUESTER_MANIFEST}\" LEXIQUESTER_OLD_LINES REGEX \"^file\\t\")
        endif()
        set(LEXIQUESTER_RECORDED)
        set(LEXIQUESTER_RECORDED_PATHS)
    ")
    install(CODE [[
        # Puts source at destination (a path under the prefix, without DESTDIR) unless a file the
        # player changed or made is there; records what the manifest is to say about it.
        function(lexiquester_put source destination)
            list(APPEND LEXIQUESTER_RECORDED_PATHS "${destination}")
            set(LEXIQUESTER_RECORDED_PATHS "${LEXIQUESTER_RECORDED_PATHS}" PARENT_SCOPE)
            set(target "$ENV{DESTDIR}${destination}")
            file(SHA256 "${source}" new)
            set(line "file\t${new}\t${destination}")
            if(IS_SYMLINK "${target}" OR IS_DIRECTORY "${target}")
                message(STATUS "Kept (not installed by this game): ${target}")
                return()
            endif()
            if(EXISTS "${target}")
                file(SHA256 "${target}" current)
                if(current STREQUAL new)
                    message(STATUS "Up-to-date: ${target}")
                    list(APPEND LEXIQUESTER_RECORDED "${line}")
                    set(LEXIQUESTER_RECORDED "${LEXIQUESTER_RECORDED}" PARENT_SCOPE)
                    return()
                endif()
                list(FIND LEXIQUESTER_OLD_LINES "file\t${current}\t${destination}" unchanged)
                if(unchanged LESS 0)
                    # Changed since an earlier install wrote it, or never written by one: the player's.
                    list(FILTER LEXIQUESTER_OLD_LINES INCLUDE REGEX "^file\t[0-9a-f]+\t${destination}$")
                    if(LEXIQUESTER_OLD_LINES)
                        message(STATUS "Kept (changed since it was installed): ${target}")
                        list(GET LEXIQUESTER_OLD_LINES 0 old)
                        list(APPEND LEXIQUESTER_RECORDED "${old}")
                    else()
                        message(STATUS "Kept (not installed by this game): ${target}")
                    endif()
                    set(LEXIQUESTER_RECORDED "${LEXIQUESTER_RECORDED}" PARENT_SCOPE)
                    return()
                endif()
            endif()
            get_filename_component(folder "${target}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            # Copied beside it and renamed into place: the file is the old one or the new one, whole.
            file(COPY_FILE "${source}" "${target}.installing")
            file(CHMOD "${target}.installing" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            file(RENAME "${target}.installing" "${target}")
            message(STATUS "Installing: ${target}")
            list(APPEND LEXIQUESTER_RECORDED "${line}")
            set(LEXIQUESTER_RECORDED "${LEXIQUESTER_RECORDED}" PARENT_SCOPE)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
            set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
        endfunction()
    ]])

endif()

# A data file: in the player's layout through lexiquester_put, which keeps what the player changed.
# An optional third argument names the installed file (else it keeps the source's name).
function(lexiquester_install_file source destination_dir)
    get_filename_component(name ${source} NAME)
    if(ARGC GREATER 2)
        set(name ${ARGV2})
    endif()
    if(LEXIQUESTER_SYSTEM_LAYOUT)
        install(FILES ${source} DESTINATION ${destination_dir} RENAME ${name})
    else()
        install(CODE "lexiquester_put(\"${source}\" \"\${CMAKE_INSTALL_PREFIX}/${destination_dir}/${name}\")")
    endif()
endfunction()

if(NOT LEXIQUESTER_SYSTEM_LAYOUT AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    # The player's copy of the program carries no debug symbols (a tenth of its size without them);
    # a package strips its own and keeps the symbols apart.
    install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS lexiquester RUNTIME DESTINATION ${program_dir})
lexiquester_install_file(${PROJECT_SOURCE_DIR}/dic/dict ${dictionary_dir})
lexiquester_install_file(${PROJECT_SOURCE_DIR}/dic/russian ${dictionary_dir})
lexiquester_install_file(${PROJECT_SOURCE_DIR}/data/lexiquester.svg share/icons/hicolor/scalable/apps)
foreach(size IN LISTS LEXIQUESTER_ICON_SIZES)
    lexiquester_install_file(${LEXIQUESTER_DATA_BINARY_DIR}/icons/${size}x${size}/lexiquester.png
                             share/icons/hicolor/${size}x${size}/apps)
endforeach()
lexiquester_install_file(${LEXIQUESTER_DATA_BINARY_DIR}/${LEXIQUESTER_APP_ID}.metainfo.xml share/metainfo)
lexiquester_install_file(${LEXIQUESTER_DATA_BINARY_DIR}/lexiquester.6.gz share/man/man6)
lexiquester_install_file(${LEXIQUESTER_DATA_BINARY_DIR}/lexiquester.ru.6.gz share/man/ru/man6 lexiquester.6.gz)
# The package adds its copyright and changelog beside it.
lexiquester_install_file(${LEXIQUESTER_DATA_BINARY_DIR}/files.md.gz share/doc/lexiquester)

# The sound plugin, which the program loads when a cue is first prepared or played: beside the
# program in the player's layout; in the system's, in the library folder for this architecture
# (/usr/lib/x86_64-linux-gnu/lexiquester), where the program looks for it from its own folder.
if(LEXIQUESTER_SYSTEM_LAYOUT AND CMAKE_LIBRARY_ARCHITECTURE)
    set(sound_plugin_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/lexiquester)
elseif(LEXIQUESTER_SYSTEM_LAYOUT)
    set(sound_plugin_dir lib/lexiquester)
else()
    set(sound_plugin_dir ${program_dir})
endif()
install(TARGETS lexiquester_sound LIBRARY DESTINATION ${sound_plugin_dir})

# The menu entry names the program by its installed path, which only the install step knows.
if(LEXIQUESTER_SYSTEM_LAYOUT)
    install(CODE "
        set(PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${program_dir}/lexiquester\")
        set(entry \"\${CMAKE_INSTALL_PREFIX}/share/applications/lexiquester.desktop\")
        configure_file(\"${PROJECT_SOURCE_DIR}/data/lexiquester.desktop.in\" \"\$ENV{DESTDIR}\${entry}\" @ONLY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${entry}\")
    ")
else()
    install(CODE "
        set(PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${program_dir}/lexiquester\")
        set(made \"${LEXIQUESTER_DATA_BINARY_DIR}/installed/lexiquester.desktop\")
        configure_file(\"${PROJECT_SOURCE_DIR}/data/lexiquester.desktop.in\" \"\${made}\" @ONLY)
        lexiquester_put(\"\${made}\" \"\${CMAKE_INSTALL_PREFIX}/share/applications/lexiquester.desktop\")
    ")
endif()

if(NOT LEXIQUESTER_SYSTEM_LAYOUT)
    # The command on PATH: a relative link, so that it holds under DESTDIR and when the prefix moves.
    # Last: the manifest, kept in the program folder (outside build/), that scripts/uninstall reads.
    # One line per thing installed: "file<TAB>SHA-256<TAB>path", "link<TAB>target<TAB>path" or
    # "dir<TAB>-<TAB>path" for a folder this install created.
    install(CODE "
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(link \"\${CMAKE_INSTALL_PREFIX}/bin/lexiquester\")
        set(target \"../${program_dir}/lexiquester\")
        file(MAKE_DIRECTORY \"\${root}/bin\")
        file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
        message(STATUS \"Installing: \$ENV{DESTDIR}\${link} -> \${target}\")
        set(manifest \"\${CMAKE_INSTALL_PREFIX}/${LEXIQUESTER_MANIFEST}\")
        set(text \"\")
        # What lexiquester_put recorded (a kept file with the checksum the install wrote, so that
        # uninstalling keeps it too), then every other file with the checksum it has now.
        foreach(line IN LISTS LEXIQUESTER_RECORDED)
            string(APPEND text \"\${line}\\n\")
        endforeach()
        foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            list(FIND LEXIQUESTER_RECORDED_PATHS \"\${file}\" listed)
            if(listed LESS 0)
                file(SHA256 \"\$ENV{DESTDIR}\${file}\" sum)
                string(APPEND text \"file\\t\${sum}\\t\${file}\\n\")
            endif()
        endforeach()
        string(APPEND text \"link\\t\${target}\\t\${link}\\n\")
        foreach(dir IN LISTS LEXIQUESTER_CREATED_DIRS)
            string(APPEND text \"dir\\t-\\t\${dir}\\n\")
        endforeach()
        string(APPEND text \"file\\t-\\t\${manifest}\\n\")
        file(WRITE \"\$ENV{DESTDIR}\${manifest}\" \"\${text}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\" \"\${manifest}\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${manifest}\")
    ")
endif()
