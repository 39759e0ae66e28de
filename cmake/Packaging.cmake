# Installing and the Debian package: the executable, its desktop entry, the icon in the
# hicolor theme at the usual sizes, and the .zuv MIME type opened by the editor.
include(GNUInstallDirs)

install(TARGETS zuv-create RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/packaging/zuv-create.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/packaging/zuv-create-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zuv-create.xml)

set(ZUV_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/icons/app.svg)
set(ZUV_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${ZUV_ICON_SVG} DESTINATION ${ZUV_ICON_DIR}/scalable/apps RENAME zuv-create.svg)
install(FILES ${ZUV_ICON_SVG} DESTINATION ${ZUV_ICON_DIR}/scalable/mimetypes
        RENAME application-x-zuv-project.svg)
# Bitmap sizes for desktops that do not draw SVG icons, drawn from the SVG at build time.
find_program(ZUV_RSVG_CONVERT rsvg-convert)
if(ZUV_RSVG_CONVERT)
  set(ZUV_ICON_PNGS)
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/zuv-create.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND ${ZUV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ZUV_ICON_SVG}
      DEPENDS ${ZUV_ICON_SVG} VERBATIM)
    list(APPEND ZUV_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${ZUV_ICON_DIR}/${size}x${size}/apps)
    install(FILES ${png} DESTINATION ${ZUV_ICON_DIR}/${size}x${size}/mimetypes
            RENAME application-x-zuv-project.png)
  endforeach()
  add_custom_target(zuv_icons ALL DEPENDS ${ZUV_ICON_PNGS})
endif()

set(CPACK_PACKAGE_NAME "zuv-create")
set(CPACK_PACKAGE_VENDOR "ZUV Create developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop design editor for screens, slides and graphics")
set(CPACK_PACKAGE_CONTACT "ZUV Create developers <maintainers@zuvcreate.app>")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts the text engine falls back to, and the image format plug-ins (WebP) loaded at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, fonts-noto-cjk, qt6-image-formats-plugins, qt6-qpa-plugins")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
