# cmake -DBUILD_DIR=... -DLIST=... -DWINDOW=ON|OFF -DVERSION=... -DWORK=... -P CheckInstall.cmake
# Installs the build into an empty folder (DESTDIR) and checks what arrived there: exactly the
# files of the list, a program that runs from there, manual pages and desktop files that their
# own tools accept.
set(root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD_DIR}
            --prefix /usr
    RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()

file(STRINGS ${LIST} lines)
set(expected)
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(line MATCHES "^window: (.*)$")
        if(NOT WINDOW)
            continue()
        endif()
        set(line ${CMAKE_MATCH_1})
    endif()
    list(APPEND expected usr/${line})
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "installed files differ from ${LIST}\nmissing: ${missing}\nextra: ${extra}")
endif()

execute_process(COMMAND ${root}/usr/bin/pellowrin-convert --version
                OUTPUT_VARIABLE version RESULT_VARIABLE failed)
if(failed OR NOT version STREQUAL "pellowrin-convert (Pellowrin) ${VERSION}\n")
    message(FATAL_ERROR "the installed pellowrin-convert --version said: ${version}")
endif()

# The help names the guide where this install put it.
execute_process(COMMAND ${root}/usr/bin/pellowrin-convert --help
                OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed OR NOT help MATCHES " ${root}/usr/share/doc/pellowrin/guide.html を見てください。\n$")
    message(FATAL_ERROR "the installed pellowrin-convert --help does not name its guide:\n${help}")
endif()

set(pages pellowrin-convert)
if(WINDOW)
    list(APPEND pages pellowrin)
endif()
find_program(MAN man)
set(files)
foreach(page IN LISTS pages)
    list(APPEND files ${root}/usr/share/man/man1/${page}.1.gz ${root}/usr/share/man/ja/man1/${page}.1.gz)
endforeach()
foreach(file IN LISTS files)
    get_filename_component(page ${file} NAME_WE)
    execute_process(COMMAND gzip -dc ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    string(TOUPPER ${page} title)
    if(failed OR NOT text MATCHES "^\\.TH ${title} 1 [^\n]*Pellowrin ${VERSION}")
        message(FATAL_ERROR "${file} is no manual page of version ${VERSION}")
    endif()
    if(text MATCHES "@[A-Z_]+@")
        message(FATAL_ERROR "${file} holds an unfilled ${CMAKE_MATCH_0}")
    endif()
    if(MAN)
        # What groff and man complain about while laying the page out.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
                                ${MAN} --warnings -E UTF-8 -l ${file}
                        OUTPUT_QUIET ERROR_VARIABLE complaints RESULT_VARIABLE failed)
        if(failed OR NOT complaints STREQUAL "")
            message(FATAL_ERROR "man -l ${file}: ${complaints}")
        endif()
    endif()
endforeach()

if(WINDOW)
    set(desktop ${root}/usr/share/applications/pellowrin.desktop)
    file(READ ${desktop} entry)
    if(NOT entry MATCHES "\nExec=pellowrin %f\n" OR NOT entry MATCHES "\nMimeType=text/x-clsf;\n")
        message(FATAL_ERROR "${desktop} neither opens a clsf nor names its type:\n${entry}")
    endif()
    # The validators run where they are installed (tools/install-packages.sh --tests).
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(DESKTOP_FILE_VALIDATE)
        execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop}
                        OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints
                        RESULT_VARIABLE failed)
        if(failed OR NOT complaints STREQUAL "")
            message(FATAL_ERROR "desktop-file-validate: ${complaints}")
        endif()
    endif()
    find_program(APPSTREAMCLI appstreamcli)
    if(APPSTREAMCLI)
        execute_process(
            COMMAND ${APPSTREAMCLI} validate --no-net
                    ${root}/usr/share/metainfo/org.pellowrin.Pellowrin.metainfo.xml
            OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "appstreamcli validate: ${complaints}")
        endif()
    endif()
    find_program(UPDATE_MIME_DATABASE update-mime-database)
    if(UPDATE_MIME_DATABASE)
        # The type as the desktop will see it once its database is built from our file.
        file(COPY ${root}/usr/share/mime/packages DESTINATION ${WORK}/mime)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}
                                ${UPDATE_MIME_DATABASE} ${WORK}/mime
                        ERROR_VARIABLE complaints RESULT_VARIABLE failed)
        if(failed OR NOT complaints STREQUAL "" OR NOT EXISTS ${WORK}/mime/text/x-clsf.xml)
            message(FATAL_ERROR "update-mime-database: ${complaints}")
        endif()
    endif()
endif()
file(REMOVE_RECURSE ${WORK})
