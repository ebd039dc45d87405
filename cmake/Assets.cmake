# The logo and the five fonts, embedded as PLAssets (by cmake/EmbedAssets.cmake, whose lookups
# match names exactly, unlike a lookup by hash). The fonts come from the npm packages pinned
# in package-lock.json (scripts/setup.sh installs them) and are copied under the names that
# assets/fonts.txt gives them, which become the resource names (Inter-Regular.ttf -> InterRegular_ttf).
set(plenth_asset_files "${CMAKE_CURRENT_SOURCE_DIR}/assets/kov-logo.svg")

file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/assets/fonts.txt" plenth_font_lines REGEX "^[^#]")
foreach(line IN LISTS plenth_font_lines)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 embedded_name)
    list(GET fields 1 package_file)
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/${package_file}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "Font ${package_file} is missing: run scripts/setup.sh (npm ci) first")
    endif()
    configure_file("${source}" "${CMAKE_CURRENT_BINARY_DIR}/assets/${embedded_name}" COPYONLY)
    list(APPEND plenth_asset_files "${CMAKE_CURRENT_BINARY_DIR}/assets/${embedded_name}")
endforeach()

set(plenth_assets_dir "${CMAKE_CURRENT_BINARY_DIR}/plassets")
add_custom_command(
    OUTPUT "${plenth_assets_dir}/PLAssets.h" "${plenth_assets_dir}/PLAssets.cpp"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${plenth_assets_dir}"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT_DIR=${plenth_assets_dir}" "-DFILES=${plenth_asset_files}" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedAssets.cmake"
    DEPENDS ${plenth_asset_files} "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedAssets.cmake"
    COMMENT "Embedding the logo and the fonts"
    VERBATIM)
add_library(plenth_assets STATIC "${plenth_assets_dir}/PLAssets.cpp" "${plenth_assets_dir}/PLAssets.h")
target_include_directories(plenth_assets PUBLIC "${plenth_assets_dir}")
set_target_properties(plenth_assets PROPERTIES POSITION_INDEPENDENT_CODE ON)
