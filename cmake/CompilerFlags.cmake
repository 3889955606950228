# Compile flags shared by every target of the project. Every library, program and test links
# lexiquester_flags (the core library passes it on publicly), so the options below reach them all.
option(LEXIQUESTER_STRICT "Treat warnings as errors and turn on the stricter warning set" OFF)
option(LEXIQUESTER_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(lexiquester_flags INTERFACE)
target_compile_options(lexiquester_flags INTERFACE -Wall -Wextra)
# libstdc++'s checked preconditions (an empty optional dereferenced, an index past the end)
# abort at the fault instead of reading whatever lies there, in the program and its tests.
target_compile_definitions(lexiquester_flags INTERFACE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER _GLIBCXX_ASSERTIONS)

if(LEXIQUESTER_STRICT)
    target_compile_options(lexiquester_flags INTERFACE
        -Werror -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual)
endif()

if(LEXIQUESTER_SANITIZE)
    set(LEXIQUESTER_SANITIZER_FLAGS
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(lexiquester_flags INTERFACE ${LEXIQUESTER_SANITIZER_FLAGS})
    target_link_options(lexiquester_flags INTERFACE ${LEXIQUESTER_SANITIZER_FLAGS})
endif()
