cmake_minimum_required(VERSION 3.25)

# The house's include rules, checked over the whole source tree (cmake -DTOP=<top folder> -P):
# - every quoted include names its file by the path from the top folder;
# - no two headers share a file name, so a name alone says which file is meant;
# - the platform includes nothing above it: not the world around the device (world/), which
#   reaches the device only through the interfaces a real peer uses and is wired by whoever runs
#   the device (the simulator, a program's runner, a test that runs a device with its world around
#   it), nor the outside libraries, the programs outside the suite or the system, which stand on
#   the layer. The platform's own tests run a device with all of that around it, and may;
# - the outside libraries (libraries/) stand on the platform and on each other alone, as on the
#   device, where the suite's code loads or links them but they know nothing of it; the programs
#   outside the suite (programs/) likewise, but for the home screen's notification messages
#   (shell/notify), which every program on the device speaks;
# - the public headers (platform/include) include only each other, so that whoever reaches one
#   reaches nothing of the stand-ins' insides through it;
# - the system's code reaches the layer only through platform/include (and the outside libraries
#   through their own public headers), never a stand-in's insides. What runs a device of its own
#   (a program's runner, an installer, the phone skin's maker) and the tests drive the layer, and
#   may.

set(system_folders support shell kitbase phone companions handsets syncml dvbt tv player media)
set(above_the_platform libraries programs world ${system_folders})
list(JOIN above_the_platform "|" above_the_platform)
set(above_the_libraries world ${system_folders})
list(JOIN above_the_libraries "|" above_the_libraries)
set(drivers_of_a_device "/tests/" "Run\\.cpp$" "/main\\.cpp$" "Install\\.cpp$" "^phone/skin/")

file(GLOB top_entries RELATIVE ${TOP} ${TOP}/*)
set(sources "")
foreach(entry IN LISTS top_entries)
    if(IS_DIRECTORY ${TOP}/${entry} AND NOT entry MATCHES "^(build|docs|screenshots|\\..*)$")
        file(GLOB_RECURSE found RELATIVE ${TOP} ${TOP}/${entry}/*.h ${TOP}/${entry}/*.cpp)
        list(APPEND sources ${found})
    endif()
endforeach()

set(faults "")
set(header_names "")
foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
        get_filename_component(name ${source} NAME)
        if(name IN_LIST header_names)
            list(APPEND faults "${source}: another header has the name ${name}")
        endif()
        list(APPEND header_names ${name})
    endif()

    string(REGEX MATCH "^[^/]+" top_folder ${source})
    set(system_code FALSE)
    if(top_folder IN_LIST system_folders)
        set(system_code TRUE)
        foreach(pattern IN LISTS drivers_of_a_device)
            if(source MATCHES "${pattern}")
                set(system_code FALSE)
            endif()
        endforeach()
    endif()

    file(STRINGS ${TOP}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        if(NOT EXISTS ${TOP}/${included})
            list(APPEND faults "${source}: \"${included}\" is not a path from the top folder")
        elseif(top_folder STREQUAL "platform" AND NOT source MATCHES "/tests/" AND included MATCHES "^(${above_the_platform})/")
            list(APPEND faults "${source}: the platform includes \"${included}\" from above it")
        elseif((top_folder STREQUAL "libraries" OR (top_folder STREQUAL "programs" AND NOT included MATCHES "^shell/notify/"))
               AND NOT source MATCHES "/tests/" AND included MATCHES "^(${above_the_libraries})/")
            list(APPEND faults "${source}: an outside library or program includes \"${included}\" of the system or the world")
        elseif(source MATCHES "^platform/include/.*\\.h$" AND NOT included MATCHES "^platform/include/")
            list(APPEND faults "${source}: a public header includes the layer's insides \"${included}\"")
        elseif(system_code AND included MATCHES "^platform/" AND NOT included MATCHES "^platform/include/")
            list(APPEND faults "${source}: system code includes the layer's insides \"${included}\"")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "${report}")
endif()
message(STATUS "${checked} files keep the include rules")
