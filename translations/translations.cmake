# The interface's translations: Qt Linguist files (translations/*.ts, kept up to date from the
# sources by `scripts/korvi lupdate`), compiled by lrelease (Debian's qt6-l10n-tools) at build
# time and embedded in korvi_core as :/i18n/<name>.qm, so every program and the package carry them.
find_program(KORVI_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} /usr/lib/qt6/bin
             REQUIRED)
file(GLOB korvi_ts_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/*.ts)
set(korvi_qm_files)
foreach(ts IN LISTS korvi_ts_files)
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${CMAKE_BINARY_DIR}/translations/${name}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/translations
    COMMAND ${KORVI_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling the translation ${name}")
  list(APPEND korvi_qm_files ${qm})
endforeach()
set_source_files_properties(${korvi_qm_files} PROPERTIES GENERATED TRUE)
qt_add_resources(korvi_core korvi_translations PREFIX /i18n BASE ${CMAKE_BINARY_DIR}/translations
                 FILES ${korvi_qm_files})
