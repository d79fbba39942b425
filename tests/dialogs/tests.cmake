# The route menu's tests calculate real routes over the routing tests' drawn graphs.
target_sources(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/routing/AsciiGraph.cpp)
