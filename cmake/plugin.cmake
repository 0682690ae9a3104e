# add_vst2_plugin(NAME LINK libs...): a VST 2 module that exports only its entry function.
function(add_vst2_plugin name)
    cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
    add_library(${name} MODULE ${PROJECT_SOURCE_DIR}/core/entry.cpp ${ARG_SOURCES})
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
            -Wl,-z,defs -Wl,--no-undefined -Wl,-O1 -Wl,--as-needed)
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
                     ${PROJECT_SOURCE_DIR}/vst2/export/plugin.map)
    endif()
endfunction()
