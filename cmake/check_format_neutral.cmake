# Fails when a library or binary that must know no VST 2 code carries some: a symbol of
# AEffEditor, AEffGUIEditor or AudioEffect (defined or referenced) in any of BINARIES, or
# tube_vst2 among LINKS (the toolkit libraries' link lists).
# Run as: cmake -DNM=<nm> -DBINARIES=<file>|<file>... -DLINKS=<target>|... -P check_format_neutral.cmake
string(REPLACE "|" ";" binaries "${BINARIES}")
string(REPLACE "|" ";" links "${LINKS}")

set(faults "")
foreach(lib ${links})
    if(lib MATCHES "(^|::)tube_vst2")
        list(APPEND faults "a toolkit library links ${lib}")
    endif()
endforeach()
foreach(binary ${binaries})
    execute_process(COMMAND ${NM} -C ${binary} RESULT_VARIABLE failed OUTPUT_VARIABLE symbols
                    ERROR_VARIABLE errors)
    if(failed)
        list(APPEND faults "${NM} could not read ${binary}: ${errors}")
        continue()
    endif()
    string(REGEX MATCHALL "[^\n]*(AEffEditor|AEffGUIEditor|AudioEffect)[^\n]*" found "${symbols}")
    foreach(symbol ${found})
        get_filename_component(name ${binary} NAME)
        list(APPEND faults "${name}: ${symbol}")
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "VST 2 code where no format may be known:\n  ${text}")
endif()
list(LENGTH binaries count)
message(STATUS "format-neutral: ${count} binaries without VST 2 symbols, no toolkit library links tube_vst2")
