# Installs the build into a scratch prefix and checks that everything a
# desktop needs landed where it looks for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path bin/vellora share/applications/vellora.desktop
        share/icons/hicolor/48x48/apps/vellora.png
        share/icons/hicolor/128x128/apps/vellora.png
        share/icons/hicolor/256x256/apps/vellora.png)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
