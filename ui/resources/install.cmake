# Install rules for the help file and the desktop integration: the help file
# beside the executable, a desktop entry and the program's icon in the
# hicolor theme. Included from help/CMakeLists.txt, which builds the help file.

include(GNUInstallDirs)

set(velmoran_res_dir ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${CMAKE_BINARY_DIR}/bin/velmoran.CHM
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${velmoran_res_dir}/velmoran.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velmoran_res_dir}/icons/velmoran.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32)
  install(FILES ${velmoran_res_dir}/icons/velmoran-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmoran.png)
endforeach()
