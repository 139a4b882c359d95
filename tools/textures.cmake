# The five terrain textures.
hillscape_resource_tool(make_textures SOURCE ${CMAKE_CURRENT_LIST_DIR}/make_textures.cpp
  LIBRARIES hillscape_toolsupport TARGET hillscape_textures COMMENT "Making the terrain textures"
  OUTPUTS water.png sand.png grass.png rock.png snow.png)
