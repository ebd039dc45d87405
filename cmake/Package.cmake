# A Debian package, kov-plenth_VERSION_amd64.deb: the plug-ins (the CLAP where its headers were
# found) in the system's plug-in folders,
# plenth-master with its man page, and the licences. Built by scripts/package.sh with CPack;
# the library dependencies come from dpkg-shlibdeps.
include(GNUInstallDirs)

set(plenth_artefacts "${CMAKE_CURRENT_BINARY_DIR}/Plenth_artefacts/${CMAKE_BUILD_TYPE}")
install(DIRECTORY "${plenth_artefacts}/VST3/KOV Plenth.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${plenth_artefacts}/LV2/KOV Plenth.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# CPack strips the targets it installs; the plug-ins come in as folders, so they are stripped here.
install(CODE [[
    foreach(library IN ITEMS "lib/vst3/KOV Plenth.vst3/Contents/x86_64-linux/KOV Plenth.so" "lib/lv2/KOV Plenth.lv2/libKOV Plenth.so")
        execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note
                                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${library}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
]])
install(TARGETS plenth-master RUNTIME DESTINATION bin)
if(TARGET Plenth_CLAP)
    # CLAP hosts look in /usr/lib/clap; stripped by CPack with the other targets
    install(TARGETS Plenth_CLAP LIBRARY DESTINATION lib/clap)
endif()

# the Debian changelog, with the version, and the man page, written by help2man from
# plenth-master --help and tools/master/plenth-master.h2m and dated as the changelog is; both
# compressed as Debian keeps them
set(plenth_docs "${CMAKE_CURRENT_BINARY_DIR}/package-docs")
configure_file(packaging/changelog.in "${plenth_docs}/changelog" @ONLY)
set(plenth_man_include "${CMAKE_CURRENT_SOURCE_DIR}/tools/master/plenth-master.h2m")
add_custom_command(OUTPUT "${plenth_docs}/plenth-master.1"
    COMMAND sh -c "SOURCE_DATE_EPOCH=$(date -d \"$(sed -n 's/^ -- .*>  //p' changelog)\" +%s) help2man --no-info --section=1 --source='KOV Plenth ${PROJECT_VERSION}' --manual='User Commands' --include='${plenth_man_include}' --output=plenth-master.1 '$<TARGET_FILE:plenth-master>'"
    DEPENDS plenth-master "${plenth_man_include}" "${plenth_docs}/changelog"
    WORKING_DIRECTORY "${plenth_docs}" VERBATIM)
add_custom_command(OUTPUT "${plenth_docs}/plenth-master.1.gz" "${plenth_docs}/changelog.gz"
    COMMAND gzip -9nkf plenth-master.1 changelog
    DEPENDS "${plenth_docs}/plenth-master.1" "${plenth_docs}/changelog"
    WORKING_DIRECTORY "${plenth_docs}")
add_custom_target(plenth_package_docs ALL DEPENDS "${plenth_docs}/plenth-master.1.gz" "${plenth_docs}/changelog.gz")
install(FILES "${plenth_docs}/plenth-master.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(plenth_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kov-plenth)
install(FILES packaging/copyright "${plenth_docs}/changelog.gz" THIRD-PARTY-NOTICES.md LICENSES/OFL-Inter.txt
              LICENSES/OFL-SpaceGrotesk.txt
        DESTINATION ${plenth_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kov-plenth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kovarin)
set(CPACK_PACKAGE_CONTACT "Kovarin <plugins@kovarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-knob mastering plug-in (VST3, LV2, CLAP) and command-line mastering")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KOV Plenth learns a song's integrated loudness as it plays and masters it\n"
    "towards a chosen loudness with one amount: make-up gain, tone, compression,\n"
    "saturation and a true-peak limiter. Its window is an animated garden that\n"
    "ripens at the target.\n"
    "\n"
    "This package holds the plug-in as a VST3, an LV2 and a CLAP, and plenth-master,\n"
    "the same engine for audio files: folders, albums and whole catalogues.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kovarin.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries for the plug-in's window at run time, where dpkg-shlibdeps
# cannot see them; everything else it finds in the binaries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
