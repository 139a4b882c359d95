# The four built-in source pictures.
hillscape_resource_tool(make_pictures SOURCE ${CMAKE_CURRENT_LIST_DIR}/make_pictures.cpp
  LIBRARIES hillscape_toolsupport TARGET hillscape_pictures COMMENT "Making the built-in source pictures"
  OUTPUTS Mountains.png Island.png Canyon.png Hills.png)
