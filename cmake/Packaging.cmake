# What makes the program at home on a Linux desktop and server: manual pages, the desktop
# entry, the job and syntax file types, the icon, bash completion and the documentation, all
# installed by `cmake --install`; and the Debian package built from the same rules by
# `cpack -G DEB` in the build folder.
include(GNUInstallDirs)

set(QORV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# Manual pages carry the release. They and the change log are installed compressed, as
# Debian keeps them.
find_program(QORV_GZIP gzip REQUIRED)
set(compressed)
foreach(file qorvprod.1 darerur.1 qorvpubd.1 changelog)
    configure_file(${QORV_PACKAGING_DIR}/${file} ${packaging_out}/${file} @ONLY)
    add_custom_command(OUTPUT ${packaging_out}/${file}.gz
        COMMAND ${QORV_GZIP} -9 -n -k -f ${packaging_out}/${file}
        DEPENDS ${packaging_out}/${file}
        VERBATIM)
    list(APPEND compressed ${packaging_out}/${file}.gz)
endforeach()
add_custom_target(qorv_packaging_files ALL DEPENDS ${compressed})
install(FILES ${packaging_out}/qorvprod.1.gz ${packaging_out}/darerur.1.gz ${packaging_out}/qorvpubd.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${QORV_PACKAGING_DIR}/qorv-jobwright.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QORV_PACKAGING_DIR}/qorv-jobwright.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${QORV_PACKAGING_DIR}/icons/qorv-jobwright.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${QORV_PACKAGING_DIR}/icons/qorv-jobwright-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME qorv-jobwright.png)
endforeach()
install(FILES ${QORV_PACKAGING_DIR}/qorvprod.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qorvprod)

set(QORV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qorv-jobwright)
install(FILES ${QORV_PACKAGING_DIR}/copyright ${packaging_out}/changelog.gz
    DESTINATION ${QORV_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/monthly.qpj ${CMAKE_SOURCE_DIR}/examples/prep.qsy
    ${CMAKE_SOURCE_DIR}/examples/tables.qsy DESTINATION ${QORV_DOC_DIR}/examples)
# Running jobs on a Slurm cluster: the batch script and the array submitter.
install(PROGRAMS ${QORV_PACKAGING_DIR}/slurm/qorv-job.sbatch ${QORV_PACKAGING_DIR}/slurm/qorv-submit
    DESTINATION ${QORV_DOC_DIR}/slurm)
install(FILES ${CMAKE_SOURCE_DIR}/examples/data/sales.csv DESTINATION ${QORV_DOC_DIR}/examples/data)

# The Debian package: the same files below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorv-jobwright)
set(CPACK_PACKAGE_VENDOR Qorv)
set(CPACK_PACKAGE_CONTACT "Qorv Jobwright maintainers <jobwright@qorv.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins, and the HTTP client libcurl, at run time, so the library
# scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libcurl4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis; CPack indents the rest and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "production job editor and unattended runner for the Qorv statistics application
Qorv Jobwright prepares and runs production jobs: a job file (.qpj) lists the
syntax files to run in order and says how their output is saved, exported,
printed and published. Interactively it is a multi-document editor;
unattended, a scheduler starts it with a job file and it runs the job,
logs every message and ends with an exit status the scheduler reads.

The package includes darerur, a small reference statistics application, so
that jobs run on a machine without the full application.")
include(CPack)
