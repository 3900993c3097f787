# The resources of pellowrin-convert.exe, as the window has its own (shells/win32): the icon,
# the Japanese version block and a manifest (long paths, the Windows versions it knows).
enable_language(RC)
set(PELLOWRIN_RC_FILE_NAME pellowrin-convert.exe)
set(PELLOWRIN_RC_DESCRIPTION "Pellowrin: clsf から NC プログラムへの変換（コマンドライン）")
set(PELLOWRIN_RC_MANIFEST pellowrin-convert.manifest)
configure_file(${PROJECT_SOURCE_DIR}/resources/pellowrin.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/pellowrin-convert.rc @ONLY)
target_sources(pellowrin-convert PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pellowrin-convert.rc)
# windres sees no dependency of its own on the files it embeds.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/pellowrin-convert.rc PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/platform/win32/pellowrin-convert.manifest;${PROJECT_SOURCE_DIR}/resources/pellowrin.ico")
target_include_directories(pellowrin-convert PRIVATE ${PROJECT_SOURCE_DIR}/resources
                           ${PROJECT_SOURCE_DIR}/platform/win32)
target_compile_definitions(pellowrin-convert PRIVATE PELLOWRIN_RC_MANIFEST)
# The linker's map of what it took from which library: tools/build-windows.sh checks it against
# the third-party notice.
target_link_options(pellowrin-convert PRIVATE "-Wl,-Map=$<TARGET_FILE:pellowrin-convert>.map")
