# velmora_add_test(<name> [GUI] SOURCES ... LIBS ... LABELS ...)
# One GoogleTest binary per subsystem, registered with CTest as one test. GUI binaries get a
# QGuiApplication (offscreen), the others a QCoreApplication.
function(velmora_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_main)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_NO_PROXY=*")
endfunction()
