# The install step: the program in bin/, its data tree in share/lmv_sht/ (where the program looks
# for it, seen from bin/: platform/Path.cpp), and the desktop's entry with its icons. Nothing the
# game writes is installed: an installed copy keeps that in the player's own folder.
set(LMV_ICON_SOURCE ${PROJECT_SOURCE_DIR}/content/pictures/face_kestra.svg)
set(LMV_ICON_FILES "")
foreach(size 16 22 24 32 48 64 128 256)
  set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(OUTPUT ${folder}/lmv_sht.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND assetgen --icon ${LMV_ICON_SOURCE} --size ${size} --png ${folder}/lmv_sht.png
    DEPENDS assetgen ${LMV_ICON_SOURCE}
    VERBATIM)
  list(APPEND LMV_ICON_FILES ${folder}/lmv_sht.png)
  install(FILES ${folder}/lmv_sht.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons DEPENDS ${LMV_ICON_FILES})
add_dependencies(lmv_sht icons)

install(TARGETS lmv_sht RUNTIME DESTINATION bin)
install(DIRECTORY ${LMV_GAME_DIR}/bmp ${LMV_GAME_DIR}/se ${LMV_GAME_DIR}/data ${LMV_GAME_DIR}/bgm
  DESTINATION share/lmv_sht)

# The entry starts the program by its installed path, known only when installing: a prefix need
# not be on the PATH.
install(CODE "set(LMV_DESKTOP_ENTRY \"${PROJECT_SOURCE_DIR}/cmake/lmv_sht.desktop\")")
install(CODE [[
  file(READ "${LMV_DESKTOP_ENTRY}" entry)
  string(REPLACE "@BINDIR@" "${CMAKE_INSTALL_PREFIX}/bin" entry "${entry}")
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/lmv_sht.desktop")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${entry}")
]])
