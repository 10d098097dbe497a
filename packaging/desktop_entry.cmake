# Writes a desktop entry that starts the program of `app_folder` with that folder as its working folder.
#
# A value of a desktop entry is a string in which "\" must be written "\\". Exec is parsed further: a path
# with blanks or other reserved characters is put in double quotes, inside which `"`, "`", "$" and "\" are
# escaped with a backslash, and a literal "%" is written "%%" since "%" starts a field code.
function(quillforge_desktop_string value out)
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(quillforge_desktop_exec_argument path out)
    string(REPLACE "%" "%%" path "${path}")
    if(path MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
        string(REPLACE "\\" "\\\\" path "${path}")
        string(REPLACE "\"" "\\\"" path "${path}")
        string(REPLACE "`" "\\`" path "${path}")
        string(REPLACE "$" "\\$" path "${path}")
        set(path "\"${path}\"")
    endif()
    quillforge_desktop_string("${path}" path)
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(quillforge_write_desktop_entry template destination app_folder icon)
    quillforge_desktop_exec_argument("${app_folder}/quillforge" QUILLFORGE_DESKTOP_EXEC)
    quillforge_desktop_string("${app_folder}" QUILLFORGE_DESKTOP_PATH)
    quillforge_desktop_string("${icon}" QUILLFORGE_DESKTOP_ICON)
    configure_file("${template}" "${destination}" @ONLY NEWLINE_STYLE UNIX)
endfunction()
