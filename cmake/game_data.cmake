# Where the build puts the game data it makes, in one place. The run folder is what the
# game finds as its working folder: its "data" holds the generated files, "config" and
# "shader" lead to the committed folders of the source tree.

set(QUILLENT_RUN_DIR ${PROJECT_BINARY_DIR}/run)
set(QUILLENT_DATA_DIR ${QUILLENT_RUN_DIR}/data)
set(QUILLENT_LEVEL_DIR ${QUILLENT_DATA_DIR}/level)
set(QUILLENT_SOUND_DIR ${QUILLENT_DATA_DIR}/sound)
set(QUILLENT_MUSIC_DIR ${QUILLENT_SOUND_DIR}/music)
set(QUILLENT_TEXTURE_DIR ${QUILLENT_DATA_DIR}/texture)
set(QUILLENT_CUBE_TEXTURE_DIR ${QUILLENT_DATA_DIR}/cube_texture)
# The packed data set, kept out of the run folder so that a run reads the loose folders.
set(QUILLENT_PAK ${PROJECT_BINARY_DIR}/pak/data.pak)

file(MAKE_DIRECTORY ${QUILLENT_DATA_DIR})
foreach(folder config shader)
  if(NOT IS_SYMLINK ${QUILLENT_RUN_DIR}/${folder} AND NOT EXISTS ${QUILLENT_RUN_DIR}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${QUILLENT_RUN_DIR}/${folder} SYMBOLIC)
  endif()
endforeach()

# Every data family's target joins this one, which the default build makes.
add_custom_target(game_data ALL)

# quillent_data(name OUTPUTS files... COMMAND args... DEPENDS files...): a data family
# made by one command, rebuilt when the command's program or inputs change.
function(quillent_data name)
  cmake_parse_arguments(ARG "" "" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${ARG_OUTPUTS}
    COMMAND ${ARG_COMMAND}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Making ${name}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${ARG_OUTPUTS})
  add_dependencies(game_data ${name})
endfunction()

# The effects' include files: the effects read them through the virtual file system,
# which sees the data folder (and "data.pak"), so the build copies them there.
if(NOT QUILLENT_FUZZ)
  file(GLOB shader_includes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shader/include/*)
  set(shader_include_copies ${shader_includes})
  list(TRANSFORM shader_include_copies REPLACE "^.*/" "${QUILLENT_DATA_DIR}/shader/")
  file(MAKE_DIRECTORY ${QUILLENT_DATA_DIR}/shader)
  quillent_data(shader_include_data
    OUTPUTS ${shader_include_copies}
    COMMAND ${CMAKE_COMMAND} -E copy ${shader_includes} ${QUILLENT_DATA_DIR}/shader
    DEPENDS ${shader_includes})
endif()
