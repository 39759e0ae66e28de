# Diagnostics of the application shell: sanitiser, error ring and report (Qt Core only).
# Included into zuv_shell; paths are absolute so the includer's folder does not matter.
set(ZUV_SHELL_DIAGNOSTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/error_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_record.h
  ${CMAKE_CURRENT_LIST_DIR}/error_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_ring.h
  ${CMAKE_CURRENT_LIST_DIR}/indented_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indented_json.h
  ${CMAKE_CURRENT_LIST_DIR}/sanitize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sanitize.h
  ${CMAKE_CURRENT_LIST_DIR}/startup_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_trace.h
)
