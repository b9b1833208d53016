# velmora_add_test(<name> [GUI] [NETNS] [WRAPPER <script>] SOURCES ... LIBS ... LABELS ...)
# One GoogleTest binary per subsystem, registered with CTest as one test. GUI binaries get a
# QGuiApplication (offscreen), the others a QCoreApplication. NETNS binaries open sockets: they
# run in a network namespace of their own with loopback alone, and refuse to run elsewhere.
# A WRAPPER script runs the binary (its path the script's arguments) after setting up what it
# needs; exit code 77 from it means skipped.
function(velmora_add_test name)
    cmake_parse_arguments(T "GUI;NETNS" "WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    # Test code itself needs no optimizing, and compiles in a fraction of the time without it;
    # the libraries under test keep the build's own options.
    target_compile_options(${name} PRIVATE -O0)
    if(T_GUI)
        target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_main)
    endif()
    if(T_NETNS)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/netns_guard.cpp)
        target_link_libraries(${name} PRIVATE Qt6::Network)
        add_test(NAME ${name}
            COMMAND ${PROJECT_SOURCE_DIR}/tests/support/in_netns.sh $<TARGET_FILE:${name}>)
    elseif(T_WRAPPER)
        add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_NO_PROXY=*")
endfunction()
