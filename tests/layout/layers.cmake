# The libraries of src/ in their layers: each folder may include only the
# folders before it in MORVANE_LAYERS (and itself), never a program's, and
# each library's declared link list names exactly the libraries of src/ whose
# code its sources include.  README.md's Layout table lists the folders in
# the same order.  Run as
#   cmake -DLIBRARIES=<file written at configure time> -DSOURCE_DIR=<project> -P layers.cmake
# where LIBRARIES sets MORVANE_SRC_LIBRARIES and, for each library NAME,
# NAME_FOLDER, NAME_SOURCES and NAME_LINKS.
cmake_minimum_required(VERSION 3.25)

# The one table of the layers, lowest first.
set(MORVANE_LAYERS common platform codec aseprite cache container frames export_dir page frontend)

# Headers whose code lies in sources of other names: the library that
# compiles it.
set(owner_platform/native_files morvane_files)

include(${LIBRARIES})
set(failures "")

# The project includes of one file: "folder/name.h" each.
function(project_includes file out)
  file(STRINGS ${file} lines REGEX "^#include \"[^\"]+/[^\"]+\"")
  set(includes "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    list(APPEND includes ${included})
  endforeach()
  set(${out} ${includes} PARENT_SCOPE)
endfunction()

# A source's stem without the platform suffixes: files_win32.cpp and
# files_common.cpp belong with files.h.
function(code_stem path out)
  get_filename_component(stem ${path} NAME_WE)
  string(REGEX REPLACE "_(common|win32)$" "" stem "${stem}")
  set(${out} ${stem} PARENT_SCOPE)
endfunction()

# Which library compiles the code of each header: folder/stem -> library.
foreach(library IN LISTS MORVANE_SRC_LIBRARIES)
  foreach(source IN LISTS ${library}_SOURCES)
    code_stem(${source} stem)
    set(owner_${${library}_FOLDER}/${stem} ${library})
  endforeach()
endforeach()

# Every file of src/: no include of a layer above its own, none of a program.
file(GLOB src_folders RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(folder IN LISTS src_folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  list(FIND MORVANE_LAYERS ${folder} level)
  if(level EQUAL -1)
    string(APPEND failures "src/${folder}/ is in no layer of MORVANE_LAYERS\n")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS files)
    project_includes(${file} includes)
    foreach(included IN LISTS includes)
      string(REGEX REPLACE "/.*" "" target_folder "${included}")
      list(FIND MORVANE_LAYERS ${target_folder} target_level)
      if(target_level GREATER level)
        string(APPEND failures "${file}: includes ${included} from a layer above its own\n")
      elseif(target_level EQUAL -1 AND IS_DIRECTORY ${SOURCE_DIR}/programs/${target_folder})
        string(APPEND failures "${file}: includes the program file ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Each library: the libraries its sources' includes need, following the
# headers that no other library compiles, against its link list.
foreach(library IN LISTS MORVANE_SRC_LIBRARIES)
  set(folder ${${library}_FOLDER})
  set(queue "")
  foreach(source IN LISTS ${library}_SOURCES)
    list(APPEND queue ${SOURCE_DIR}/src/${folder}/${source})
  endforeach()
  set(seen "")
  set(needed "")
  while(queue)
    list(POP_FRONT queue file)
    if(file IN_LIST seen OR NOT EXISTS ${file})
      continue()
    endif()
    list(APPEND seen ${file})
    project_includes(${file} includes)
    foreach(included IN LISTS includes)
      string(REGEX REPLACE "/.*" "" included_folder "${included}")
      code_stem(${included} stem)
      set(owner "${owner_${included_folder}/${stem}}")
      if(owner AND NOT owner STREQUAL library)
        list(APPEND needed ${owner})
      elseif(EXISTS ${SOURCE_DIR}/src/${included})
        list(APPEND queue ${SOURCE_DIR}/src/${included})
      endif()
    endforeach()
  endwhile()
  set(declared "")
  foreach(link IN LISTS ${library}_LINKS)
    if(link IN_LIST MORVANE_SRC_LIBRARIES)
      list(APPEND declared ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES needed)
  list(REMOVE_DUPLICATES declared)
  list(SORT needed)
  list(SORT declared)
  if(NOT needed STREQUAL declared)
    string(APPEND failures "${library} links [${declared}] but its includes use [${needed}]\n")
  endif()
endforeach()

# The README's Layout table: the same folders in the same order.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\n## Layout\n.*\n## " layout "${readme}")
string(REGEX MATCHALL "\n\\| `src/[a-z_]+/`" rows "${layout}")
set(listed "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE ".*`src/([a-z_]+)/`" "\\1" row_folder "${row}")
  list(APPEND listed ${row_folder})
endforeach()
if(NOT listed STREQUAL MORVANE_LAYERS)
  string(APPEND failures "README.md's Layout lists [${listed}], the layers are [${MORVANE_LAYERS}]\n")
endif()

if(failures)
  message(FATAL_ERROR "The layers of src/ do not hold:\n${failures}")
endif()
message(STATUS "The layers of src/ hold: ${MORVANE_LAYERS}")
