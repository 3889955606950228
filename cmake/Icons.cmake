# The program's icon as PNG files, rendered from the one drawing (data/lexiquester.svg).
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the icons: run `make deps`")
endif()

# Renders the drawing as a SIZE × SIZE PNG file at OUTPUT when the build needs it; the
# rule belongs to the folder that calls this, whose targets may use OUTPUT as a source.
function(lexiquester_render_icon size output)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png
                --output ${output} ${PROJECT_SOURCE_DIR}/data/lexiquester.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/data/lexiquester.svg
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
endfunction()
