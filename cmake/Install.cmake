# The game keeps Settings.ini beside itself, so it installs into a folder the player owns.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

# The self-contained program folder, a menu entry and an icon, all under the prefix
# (by default ~/.local): cmake --install build --prefix FOLDER puts them elsewhere.
install(TARGETS lexiquester RUNTIME DESTINATION share/lexiquester)
install(FILES ${PROJECT_SOURCE_DIR}/dic/dict DESTINATION share/lexiquester/dic)
install(FILES ${PROJECT_SOURCE_DIR}/data/lexiquester.svg DESTINATION share/icons/hicolor/scalable/apps)
install(CODE "
    set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/lexiquester\")
    set(FOLDER \"\${CMAKE_INSTALL_PREFIX}/share/lexiquester\")
    set(PROGRAM \"\${FOLDER}/lexiquester\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/lexiquester.desktop.in\"
                   \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/lexiquester.desktop\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/share/applications/lexiquester.desktop\")
    message(STATUS \"Installing: \${CMAKE_INSTALL_PREFIX}/share/applications/lexiquester.desktop\")
")
