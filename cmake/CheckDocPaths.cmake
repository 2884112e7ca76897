cmake_minimum_required(VERSION 3.25)

# The paths the docs name lead to files of the tree (cmake -DTOP=<top folder> -P), in README.md and
# every page under docs/:
# - a markdown link's target, from the page's own folder (an address with a scheme, a page's own
#   anchor and the part after '#' aside);
# - a name in backticks that is a repository path: one that starts with a top folder and goes on
#   past it ("platform/kernel/tests/TestDevice.h", "sim/scripts/"), or any other with a slash whose
#   last part has a name and an extension ("dshow/Filter.h"), which must then be a path from the
#   top folder or from the page's folder. A header and source pair may be named without its
#   extension ("tv/screens/CMenuDlg"); a '*' matches as in a file pattern. Names with a space, a
#   backslash (the device's paths) or a placeholder (<...>, {...}, "…") are not paths.
# Every top folder has its row in the README's layout table and its entry in docs/layout.md.
# A file moved or renamed, or a top folder added, leaves the pages failing here until they follow.

file(GLOB top_entries RELATIVE ${TOP} ${TOP}/*)
set(top_folders "")
foreach(entry IN LISTS top_entries)
    if(IS_DIRECTORY ${TOP}/${entry} AND NOT entry STREQUAL "build")
        list(APPEND top_folders ${entry})
    endif()
endforeach()

file(GLOB_RECURSE pages RELATIVE ${TOP} ${TOP}/docs/*.md)
list(APPEND pages README.md)

# Whether a path names something of the tree: as it stands, as a header and source pair without its
# extension, or as a file pattern.
function(names_something path result)
    if(path MATCHES "\\*")
        file(GLOB matched ${path})
        if(matched)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    elseif(EXISTS ${path} OR EXISTS ${path}.h OR EXISTS ${path}.cpp)
        set(${result} TRUE PARENT_SCOPE)
        return()
    endif()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
string(ASCII 1 link_mark)
foreach(page IN LISTS pages)
    get_filename_component(folder ${page} DIRECTORY)
    file(READ ${TOP}/${page} text)
    # What a fenced block shows is an example, not a reference: each fence's text is left out.
    string(REGEX REPLACE "```[^`]*```" "" text "${text}")
    # A name with a backslash is the device's path, not the tree's: it becomes a name with a space.
    # A semicolon would split the text into list items, and a square bracket keep it from being
    # split: a link's "](" becomes a mark of its own.
    string(REPLACE "\\" " " text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "" text "${text}")
    string(REPLACE "]" "${link_mark}" text "${text}")

    string(REGEX MATCHALL "${link_mark}\\([^) \n]+\\)" links "${text}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^${link_mark}\\(([^)#]*).*" "\\1" target "${link}")
        if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        if(NOT EXISTS ${TOP}/${folder}/${target})
            list(APPEND faults "${page}: the link (${target}) leads nowhere")
        endif()
    endforeach()

    string(REGEX MATCHALL "`[^`\n]+`" quoted "${text}")
    foreach(name IN LISTS quoted)
        string(REGEX REPLACE "^`(.*)`$" "\\1" path "${name}")
        if(NOT path MATCHES "/" OR path MATCHES "[ <>{}…]" OR path MATCHES "^[./]")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" first "${path}")
        string(REGEX REPLACE "/$" "" bare "${path}")
        string(REGEX MATCH "[^/]+$" last "${bare}")
        if(first IN_LIST top_folders AND NOT bare STREQUAL first)
            names_something(${TOP}/${path} found)
        elseif(last MATCHES "^[A-Za-z0-9_+-][A-Za-z0-9_.+-]*\\.[A-Za-z0-9]+$")
            names_something(${TOP}/${path} found)
            if(NOT found)
                names_something(${TOP}/${folder}/${path} found)
            endif()
        else()
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        if(NOT found)
            list(APPEND faults "${page}: `${path}` is no path of the tree")
        endif()
    endforeach()
endforeach()

# Every top folder has its row in the README's layout table and its entry in docs/layout.md.
file(READ ${TOP}/README.md readme)
file(READ ${TOP}/docs/layout.md layout)
foreach(folder IN LISTS top_folders)
    if(folder MATCHES "^\\.")
        continue()
    endif()
    string(FIND "${readme}" "| `${folder}/` |" row)
    if(row EQUAL -1)
        list(APPEND faults "README.md: the layout table has no row for `${folder}/`")
    endif()
    string(FIND "${layout}" "`${folder}/`" entry)
    if(entry EQUAL -1)
        list(APPEND faults "docs/layout.md: no entry for `${folder}/`")
    endif()
endforeach()

if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "${report}")
endif()
message(STATUS "${checked} paths in the docs lead to files of the tree")
