# The export dialog (Qt Widgets) over the export pipeline of zuv_io.
set(ZUV_SHELL_EXPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/export_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_dialog.h)
