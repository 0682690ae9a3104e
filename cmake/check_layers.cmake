# Fails when a source file includes a file of a layer that its own layer must not know, or names a
# project header other than from the project root ("core/app_effect.h").
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake
set(layers vst2 engine core toolkit resources editor host lv2 bench tests)
# What each layer may include besides itself.
set(allowed_vst2 "")
set(allowed_engine "")
set(allowed_core "engine;vst2")
set(allowed_toolkit "vst2")
set(allowed_resources "")
set(allowed_editor "core;engine;vst2;toolkit;resources")
set(allowed_host "vst2")
set(allowed_lv2 "core;editor;engine;vst2;toolkit;resources")
set(allowed_bench "engine;vst2;core")
set(allowed_tests "vst2;engine;core;toolkit;resources;editor;host;lv2")
# The artwork generator (resources/artwork), a tool run by hand, draws each control's socket
# where the editor's layout table puts the control: it reads that table.
set(allowed_artwork "resources;editor;core")

set(violations "")
foreach(layer ${layers})
    file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp
         ${ROOT}/${layer}/*.c)
    foreach(src ${sources})
        file(RELATIVE_PATH srcrel ${ROOT} ${src})
        set(src_layer ${layer})
        if(srcrel MATCHES "^resources/artwork/")
            set(src_layer artwork)
        endif()
        file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${lines})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
            # A project header is named by its path from the root; its first folder is its layer.
            if(NOT EXISTS ${ROOT}/${inc} OR inc MATCHES "^\\.")
                list(APPEND violations "${srcrel} includes \"${inc}\", not a path from the root")
                continue()
            endif()
            string(REGEX REPLACE "/.*" "" target_layer "${inc}")
            if(target_layer STREQUAL layer)
                continue()
            endif()
            list(FIND allowed_${src_layer} ${target_layer} ok)
            if(ok EQUAL -1)
                list(APPEND violations "${srcrel} includes ${inc} (${src_layer} -> ${target_layer})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes across forbidden layer edges:\n  ${text}")
endif()
message(STATUS "layers: every include is named from the root and follows the allowed edges")
