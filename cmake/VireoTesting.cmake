# vireo_add_test(name SOURCES ... [LABELS ...] [LIBS ...] [DATABASE | POSTGRES_ONLY])
# Registers one Qt Test program. With DATABASE it is registered twice, once per engine
# (name_sqlite and name_postgres, the latter labelled `postgres`): one test body, both engines.
function(vireo_add_test name)
    cmake_parse_arguments(T "DATABASE;POSTGRES_ONLY" "" "SOURCES;LABELS;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE vireo_test_support ${T_LIBS})
    # A test function may take as long as ctest allows the whole program (600 s): the
    # concurrency tests wait for their workers that long, and Qt Test's own limit is 300 s.
    set(env "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=590000")
    if(T_POSTGRES_ONLY)
        # Behaviour that only a database server has (a server restarted under a session).
        add_test(NAME ${name}_postgres COMMAND ${name})
        set_tests_properties(${name}_postgres PROPERTIES
            LABELS "${T_LABELS};postgres" ENVIRONMENT "${env};VIREO_TEST_BACKEND=postgres"
            RUN_SERIAL TRUE)
    elseif(T_DATABASE)
        add_test(NAME ${name}_sqlite COMMAND ${name})
        set_tests_properties(${name}_sqlite PROPERTIES
            LABELS "${T_LABELS}" ENVIRONMENT "${env};VIREO_TEST_BACKEND=sqlite")
        add_test(NAME ${name}_postgres COMMAND ${name})
        set_tests_properties(${name}_postgres PROPERTIES
            LABELS "${T_LABELS};postgres" ENVIRONMENT "${env};VIREO_TEST_BACKEND=postgres")
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
    endif()
endfunction()
