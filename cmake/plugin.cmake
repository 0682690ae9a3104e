# add_vst2_plugin: a VST 2 plug-in module that exports only its entry function.
#
#   add_vst2_plugin(NAME [LINK libs...] [SOURCES files...])
#
#   NAME     the target, and the module file's name: NAME.so on Linux (no "lib" prefix), NAME.dll
#            on Windows, in the tree's bin folder.
#   LINK     the libraries compiled into the module (linked PRIVATE). The effect's library with
#            its editor link (tube_vst2_editor_link, or tube_vst2_no_editor for none); with an editor,
#            the window backend (tube_toolkit_x11_cairo or tube_toolkit_win32_gdi), the bitmap
#            source (tube_toolkit_bitmaps) and the bitmaps (tube_resources). Object libraries
#            among them are linked into the module itself.
#   SOURCES  further sources of the module.
#
# It creates the one MODULE target NAME, built from vst2/entry.cpp (VSTPluginMain, and "main" on
# Linux) and SOURCES; on Windows also vst2/win32_dllmain.cpp (sets the toolkit's module handle) and the
# export list vst2/export/plugin.def (stdcall names without decoration); on Linux the version
# script vst2/export/plugin.map (nothing else exported) and a link that fails on any undefined
# symbol.
function(add_vst2_plugin name)
    cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
    add_library(${name} MODULE ${PROJECT_SOURCE_DIR}/vst2/entry.cpp ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    if(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/vst2/win32_dllmain.cpp
                                       ${PROJECT_SOURCE_DIR}/vst2/export/plugin.def)
        set_target_properties(${name} PROPERTIES SUFFIX ".dll")
        target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
    else()
        set_target_properties(${name} PROPERTIES SUFFIX ".so")
        target_link_options(${name} PRIVATE
            -Wl,--version-script=${PROJECT_SOURCE_DIR}/vst2/export/plugin.map
            -Wl,-z,defs -Wl,--no-undefined -Wl,-O1 -Wl,--as-needed
            # Once loaded, the module stays mapped: unloaded with it, cairo, fontconfig and
            # freetype would leave their process-wide state behind at every reload or rescan.
            -Wl,-z,nodelete)
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
                     ${PROJECT_SOURCE_DIR}/vst2/export/plugin.map)
    endif()
endfunction()
