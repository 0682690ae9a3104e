# tube_plugin_module: a plug-in module of any format that exports only its entry names.
#
#   tube_plugin_module(NAME SOURCES files... LINK libs... EXPORT_MAP file
#                      [OUTPUT_NAME name] [SUFFIX suffix] [DIRECTORY dir]
#                      [WINDOWS_SOURCES files...] [WINDOWS_DEF file] [NODELETE])
#
#   NAME             the target
#   SOURCES, LINK    the module's own sources and the libraries compiled into it (PRIVATE; object
#                    libraries among them are linked into the module itself)
#   EXPORT_MAP       Linux: the version script that names the exported entry names, nothing else
#   OUTPUT_NAME      the file's name without suffix (default: NAME); no "lib" prefix
#   SUFFIX           the file's suffix (default: .dll on Windows, .so elsewhere)
#   DIRECTORY        where the file goes (default: the tree's bin folder)
#   WINDOWS_SOURCES  Windows: further sources, the DllMain that hands the module handle to the
#                    toolkit among them
#   WINDOWS_DEF      Windows: the export list (undecorated stdcall names); without one, every
#                    symbol but those the sources mark for export is left out
#   NODELETE         Linux: once loaded the module stays mapped. Every module that links the
#                    toolkit's cairo drawing says so: unloaded with it, cairo, fontconfig and
#                    freetype would leave their process-wide state behind at every reload or
#                    rescan. A module of plain code (the LV2 DSP binary) leaves it out and unloads.
#
# On Linux the link fails on any undefined symbol; on Windows the runtimes are linked in
# statically (the project's link options).
function(tube_plugin_module name)
    cmake_parse_arguments(ARG "NODELETE" "EXPORT_MAP;OUTPUT_NAME;SUFFIX;DIRECTORY;WINDOWS_DEF"
                          "SOURCES;LINK;WINDOWS_SOURCES" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(ARG_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    if(ARG_SUFFIX)
        set_target_properties(${name} PROPERTIES SUFFIX ${ARG_SUFFIX})
    elseif(WIN32)
        set_target_properties(${name} PROPERTIES SUFFIX ".dll")
    else()
        set_target_properties(${name} PROPERTIES SUFFIX ".so")
    endif()
    if(ARG_DIRECTORY)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY}
                                                 RUNTIME_OUTPUT_DIRECTORY ${ARG_DIRECTORY})
    endif()
    if(WIN32)
        target_sources(${name} PRIVATE ${ARG_WINDOWS_SOURCES})
        if(ARG_WINDOWS_DEF)
            target_sources(${name} PRIVATE ${ARG_WINDOWS_DEF})
            target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
        else()
            target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
        endif()
    else()
        target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_EXPORT_MAP}
                            -Wl,-z,defs -Wl,--no-undefined -Wl,-O1 -Wl,--as-needed)
        if(ARG_NODELETE)
            target_link_options(${name} PRIVATE -Wl,-z,nodelete)
        endif()
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORT_MAP})
    endif()
endfunction()
