# Project-wide flags and the helpers that turn folders into targets.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Paths below the source root are hashed relative to it and the working
    # folder is left out, so another checkout of the same commit hits the cache.
    # The sloppiness lets units that use a precompiled header hit as well: the
    # header's macros and the fresh time stamps of generated files are not checked.
    set(launcher env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        "${CCACHE_PROGRAM}")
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

# mold links several times faster than the default linker; without it the default stays.
option(QUELSAR_MOLD "Link with mold when it is installed" ON)
if(QUELSAR_MOLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=mold QUELSAR_HAVE_MOLD)
    if(QUELSAR_HAVE_MOLD)
        add_link_options(-fuse-ld=mold)
    endif()
endif()

find_package(Threads REQUIRED)

# Precompiled headers: the heavy headers that rarely change and that most
# units include (standard library, glm; GoogleTest for the tests). One header
# is compiled per kind and every target of that kind reuses it, which needs
# equal compile flags: every product target gets its flags from quelsar_base,
# every test program from quelsar_testsupport. Left out: our own headers (they
# change), headers few units include (gmock, Property Tree), and
# boost/filesystem/path.hpp, which makes every unit that includes it emit
# Boost.System's error categories: that costs more in the units that don't
# need it than parsing it costs in those that do.
option(QUELSAR_PCH "Precompile the standard, glm and GoogleTest headers" ON)
set(QUELSAR_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstring> <functional> <iosfwd> <limits>
    <map> <memory> <mutex> <optional> <ostream> <set> <sstream> <stdexcept> <string> <thread>
    <unordered_map> <utility> <vector>
    <glm/vec2.hpp> <glm/vec3.hpp> <glm/vec4.hpp> <glm/geometric.hpp> <glm/gtc/quaternion.hpp>)
set(QUELSAR_TEST_PCH_HEADERS ${QUELSAR_PCH_HEADERS} <gtest/gtest.h>)

# quelsar_precompile(<target> <kind>)
# The first target of a kind ("product" or "test") compiles the kind's header;
# the later ones reuse it.
function(quelsar_precompile target kind)
    if(NOT QUELSAR_PCH)
        return()
    endif()
    get_property(owner GLOBAL PROPERTY QUELSAR_PCH_OWNER_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    elseif(kind STREQUAL "test")
        target_precompile_headers(${target} PRIVATE ${QUELSAR_TEST_PCH_HEADERS})
        set_property(GLOBAL PROPERTY QUELSAR_PCH_OWNER_${kind} ${target})
    else()
        target_precompile_headers(${target} PRIVATE ${QUELSAR_PCH_HEADERS})
        set_property(GLOBAL PROPERTY QUELSAR_PCH_OWNER_${kind} ${target})
    endif()
endfunction()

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
        quelsar_precompile(${name} product)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
