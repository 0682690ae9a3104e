# Fails when a source file includes a file of a layer that its own layer must not know, or names a
# project header other than from the project root ("vst2/app_effect.h").
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake
set(layers vst2 engine core toolkit resources editor host lv2 clap vst3 bench tools tests)
# Folders inside a layer with rules of their own (a source takes the rule of the longest match).
set(sublayers vst2/host clap/host vst3/host)
# What each layer may include besides itself.
# The VST 2 plug-in: the adapter over the model, its entry and its editor binding, as the other
# formats' folders; the interface itself (below) and its host side include nothing.
set(allowed_vst2 "core;editor;engine;toolkit;resources")
set(allowed_vst2/host "")
# The CLAP and VST 3 loaders of tests and benchmarks stand on the host side's module helper.
set(allowed_clap/host "vst2")
set(allowed_vst3/host "vst2")
foreach(interface aeffect.h aeffeditor.h audioeffect.h audioeffect.cpp audioeffectx.h)
    set(allowed_file_vst2/${interface} "")
endforeach()
set(allowed_engine "")
# The model alone: it knows no plug-in format.
set(allowed_core "engine")
set(allowed_toolkit "")
# The bitmap lookup that the module's resources define is declared by the toolkit's platform
# contract (toolkit/platform/embedded_bitmap_source.h).
set(allowed_resources "toolkit")
set(allowed_editor "core;toolkit;resources")
# The editor is compiled once for both variants: of the model it may include only the headers
# that do not change with TUBE_VARIANT_HQ.
set(neutral_core_editor "core/parameter_rows.h;core/editor_effect.h")
set(allowed_host "vst2")
set(allowed_lv2 "core;editor;engine;toolkit;resources")
# The CLAP plug-in: the model, and for its window the neutral editor and the toolkit; no VST 2.
set(allowed_clap "core;editor;engine;toolkit;resources")
# The VST 3 bundle: the same as the CLAP plug-in's.
set(allowed_vst3 "core;editor;engine;toolkit;resources")
set(allowed_bench "engine;vst2;core;clap;vst3")
# The artwork generator (tools/artwork) draws each control's socket where the editor's layout
# table puts the control: it reads that table.
set(allowed_tools "resources;editor;core")
set(allowed_tests "vst2;engine;core;toolkit;resources;editor;host;lv2;clap;vst3;tools")
# The VST 2 module's load routine is compiled into the module beside the toolkit (not into
# tube_vst2): it hands the module handle to the toolkit's platform contract.
set(allowed_file_vst2/win32_dllmain.cpp "toolkit")

set(violations "")
foreach(layer ${layers})
    file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp
         ${ROOT}/${layer}/*.c)
    foreach(src ${sources})
        file(RELATIVE_PATH srcrel ${ROOT} ${src})
        set(src_layer ${layer})
        foreach(sublayer ${sublayers})
            string(LENGTH "${sublayer}/" sublength)
            string(SUBSTRING "${srcrel}" 0 ${sublength} head)
            string(LENGTH "${src_layer}" current)
            if(head STREQUAL "${sublayer}/" AND sublength GREATER current)
                set(src_layer ${sublayer})
            endif()
        endforeach()
        set(rule allowed_${src_layer})
        if(DEFINED allowed_file_${srcrel})
            set(rule allowed_file_${srcrel})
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
            list(FIND ${rule} ${target_layer} ok)
            if(ok EQUAL -1)
                list(APPEND violations "${srcrel} includes ${inc} (${src_layer} -> ${target_layer})")
            elseif(src_layer STREQUAL "editor" AND target_layer STREQUAL "core")
                list(FIND neutral_core_editor ${inc} neutral)
                if(neutral EQUAL -1)
                    list(APPEND violations
                         "${srcrel} includes ${inc}, which changes with the variant (editor -> core)")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes across forbidden layer edges:\n  ${text}")
endif()
message(STATUS "layers: every include is named from the root and follows the allowed edges")
