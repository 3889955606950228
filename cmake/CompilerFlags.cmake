# Compile flags shared by every target of the project.
add_library(lexiquester_flags INTERFACE)
target_compile_options(lexiquester_flags INTERFACE -Wall -Wextra)
target_compile_definitions(lexiquester_flags INTERFACE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
