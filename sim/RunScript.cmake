# One simulator script under ctest: a fresh device root, kivo-sim headless (on the real clock when
# REAL_TIME is set) in the build's script data folder DATA (where `put` finds the files the build
# made for scripts by name), and the root removed once the script has passed. Every root holds its own copy
# of the sample media, some 25 MB: kept for every script they would fill a small disk. A failed
# run's root stays for a look.
file(REMOVE_RECURSE "${ROOT}")
unset(ENV{DISPLAY})
set(clock_options "")
if(REAL_TIME)
    set(clock_options --real-time --grace 30)
endif()
execute_process(COMMAND "${SIM}" --headless ${clock_options} --root "${ROOT}" --shots "${SHOTS}" --script "${SCRIPT}"
    WORKING_DIRECTORY "${DATA}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "kivo-sim ended with ${result}")
endif()
file(REMOVE_RECURSE "${ROOT}")
