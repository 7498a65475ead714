# Install rules for the desktop integration: a desktop entry, the Pascal
# source types it opens and the program's icon in the hicolor theme. Included from app/CMakeLists.txt, which
# builds the program they stand for.

include(GNUInstallDirs)

set(velmoran_res_dir ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${velmoran_res_dir}/velmoran.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# shared-mime-info knows text/x-pascal by *.p and *.pas only; this adds the
# Delphi project, Free Pascal and Lazarus program extensions to it.
install(FILES ${velmoran_res_dir}/velmoran-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${velmoran_res_dir}/icons/velmoran.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32)
  install(FILES ${velmoran_res_dir}/icons/velmoran-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmoran.png)
endforeach()
