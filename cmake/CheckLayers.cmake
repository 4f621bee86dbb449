# Fails when a file includes a header of a higher layer, or when the server
# and the client include each other. Run as: cmake -DROOT=<source root> -P CheckLayers.cmake
# Layers, bottom up; folders joined by "|" form one layer.
set(layers
    "common/util|common/data|common/newdelete|platform"
    "common/script"
    "common/entity|common/components|common/world|common/net"
    "common/bindings|common/mod"
    "server"
    "client")

function(layer_of path out)
    set(index 0)
    foreach(layer IN LISTS layers)
        string(REPLACE "|" ";" folders "${layer}")
        foreach(folder IN LISTS folders)
            if(path MATCHES "^${folder}/")
                set(${out} ${index} PARENT_SCOPE)
                return()
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} -1 PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/common/*" "${ROOT}/platform/*" "${ROOT}/server/*" "${ROOT}/client/*")
list(FILTER files INCLUDE REGEX "\\.(h|hpp|cpp|c|inl)$")
set(failures "")
foreach(file IN LISTS files)
    layer_of("${file}" own)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
        layer_of("${header}" other)
        if(other EQUAL -1)
            continue()
        endif()
        # server (4) and client (5) sit side by side: neither may include the other.
        if(other GREATER own OR (own EQUAL 5 AND other EQUAL 4))
            string(APPEND failures "${file} includes ${header}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Includes against the layer order:\n${failures}")
endif()
