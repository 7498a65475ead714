# Install rules for the desktop integration: a desktop entry and AppStream
# metainfo under the reverse-DNS id, the Pascal source types it opens, the
# program's icon in the hicolor theme at every usual size and the manual
# page. Included from app/CMakeLists.txt, which builds the program they stand
# for.

include(GNUInstallDirs)

set(velmoran_res_dir ${CMAKE_CURRENT_LIST_DIR})
set(velmoran_app_id org.velmoran.Velmoran)

install(FILES ${velmoran_res_dir}/${velmoran_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velmoran_res_dir}/${velmoran_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
foreach(size 22 24 48 64 128 256)
  install(FILES ${velmoran_res_dir}/icons/hicolor/velmoran-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmoran.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/velmoran.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
