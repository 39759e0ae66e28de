# The project store's Qt adapter and the project library; included into zuv_shell, which
# links zuv::host (file commands, worker pool, safe writes) and SQLite.
file(GLOB ZUV_SHELL_LIBRARY_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h
  ${CMAKE_CURRENT_LIST_DIR}/../store/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../store/*.h)
