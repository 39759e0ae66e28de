# The toolbar beside the canvas, the tool options bar and the pie menu of a tool family.
set(ZUV_SHELL_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pie_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pie_menu.h
  ${CMAKE_CURRENT_LIST_DIR}/tool_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_bar.h
  ${CMAKE_CURRENT_LIST_DIR}/tool_options_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_options_bar.h
  ${CMAKE_CURRENT_LIST_DIR}/tool_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_texts.h)
