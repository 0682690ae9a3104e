# Fails when the editor, compiled once for both variants, carries or needs code of a variant's
# model: a symbol that the editor library defines or references and that either model library
# (tube_model, tube_model_hq) defines. Such a symbol would be an inline function, template or
# constant compiled into the editor with one variant's definition (the linker may then take the
# editor's copy for the other variant's model), or a model function the editor calls directly
# instead of through its effect.
# Run as: cmake -DNM=<nm> -DEDITOR=<file> -DMODELS=<file>|<file> -P check_editor_variants.cmake
string(REPLACE "|" ";" models "${MODELS}")

# The symbols of a library (demangled) whose nm type matches `types`; local labels and section
# names (".L...", ".text", ".rdata$...") and the per-object reference to the exception
# personality are no code of either, nor is the C library's stdio the mingw headers define inline
# (snprintf).
function(library_symbols binary types out)
    execute_process(COMMAND ${NM} -C ${binary} RESULT_VARIABLE failed OUTPUT_VARIABLE text
                    ERROR_VARIABLE errors)
    if(failed)
        message(FATAL_ERROR "${NM} could not read ${binary}: ${errors}")
    endif()
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(names "")
    foreach(line ${lines})
        if(line MATCHES "^[0-9a-fA-F ]* (${types}) (.*)$")
            set(name "${CMAKE_MATCH_2}")
            if(NOT name MATCHES "^(\\.|DW\\.ref\\.|_*v?[sf]?n?printf\\()")
                list(APPEND names "${name}")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

library_symbols(${EDITOR} "[A-Za-z]" editor_symbols)
set(faults "")
foreach(model ${models})
    library_symbols(${model} "[TtWwVvuRrDdBb]" model_symbols)
    get_filename_component(model_name ${model} NAME)
    foreach(symbol ${editor_symbols})
        list(FIND model_symbols "${symbol}" found)
        if(NOT found EQUAL -1)
            list(APPEND faults "${model_name} defines ${symbol}")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "the editor shares symbols with a variant's model:\n  ${text}")
endif()
list(LENGTH editor_symbols count)
message(STATUS "editor variant-neutral: none of its ${count} symbols is a model's")
