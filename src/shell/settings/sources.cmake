# Settings and local storage of the application shell; included into zuv_shell, which must
# link SQLite::SQLite3 (find_package(SQLite3)) besides Qt6::Core and nlohmann_json.
set(ZUV_SHELL_SETTINGS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/local_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_storage.h
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.h
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.h
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_statement.h
)
