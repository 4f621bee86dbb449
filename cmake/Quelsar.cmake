# Project-wide flags and the helpers that turn folders into targets.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Paths below the source root are hashed relative to it and the working
    # folder is left out, so another checkout of the same commit hits the cache.
    set(launcher env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
# Debug information and __FILE__ name sources relative to the source root.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")

# Seeded generation must give the same bits on every machine: no fused
# multiply-add contraction, no fast math, no host-specific instructions.
add_compile_options(-ffp-contract=off -fno-omit-frame-pointer -Wall -Wextra)
# Sized deallocation is on by default in g++ but not in clang 14; both builds
# replace and call the same operators.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()
# Stack traces name the program's own functions through the dynamic symbol table.
add_link_options(-rdynamic)
# glm leaves values uninitialised unless told otherwise; one definition for every target.
add_compile_definitions(GLM_FORCE_CTOR_INIT GLM_ENABLE_EXPERIMENTAL)

if(QUELSAR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)

# Collects the sources below the given folders (relative to the source root).
function(quelsar_collect_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# quelsar_library(<name> DIRS <folders...> [DEPS <targets...>])
# A static library of every source below the folders; an INTERFACE library
# while the folders hold no sources yet, so dependents need not know.
function(quelsar_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    quelsar_collect_sources(sources ${ARG_DIRS})
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
